#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/machine_types.h"
#include "machine/machine_dialog_model.h"

// The tool-length sensor dialog as state: which sensor, the old and new values, the
// state line, the two lamps, the buttons, and handing the result on. The window draws
// View() and forwards its timer, keys and buttons; the measurement runs in TsenzorTH.

namespace mivora {

class UiBridge;
class TsenzorTH;

struct SenzorDialogView {
    std::string Desc;        // LabSenzDesc
    std::string OldCaption;  // caption of LbOldRefPt
    std::string NewCaption;  // caption of LbNewRefPt
    std::string OldRefPt;    // LbOldRefPt
    std::string NewRefPt;    // LbNewRefPt
    std::string Diff;        // LbDiff
    std::string SensPos;     // LbSensPos: machine Z
    std::string State;       // LabSenzState
    uint32_t StateColour = kArgbYellow;
    bool ButtonLampOn = false;   // CircSenzBtnLed: red with glow, else dark red
    bool MeasureLampOn = false;  // CircSenzMeaLed: green with glow, else dark green
    uint32_t ButtonLamp = kArgbDarkRed;
    uint32_t MeasureLamp = kArgbDarkGreen;
    bool RepeatEnabled = false;
    bool OkEnabled = false;
    bool TimerOn = false;
    bool Open = false;
};

class TSenzorDialog : public MachineDialogModel<SenzorDialogView> {
public:
    explicit TSenzorDialog(UiBridge& bridge);
    ~TSenzorDialog() override;

    // 1 the movable sensor (its result is a new Z origin), 2 the fixed one (a tool length).
    void SenzorSelect(int type);
    void FormShow();
    // Prepares the dialog and starts a measurement thread.
    void StartMereni();
    // The operator stops: TS_SenzQuit.
    void StopMereni();
    void TimerTick();
    void SbtnOkClick() override;
    void SbtnCancelClick() override;
    void SbtnRepeatClick();
    // The tool change that asked for the measurement went on: its dialog closes with it.
    void ToolChangeEnded();
    int SenzorType() const { return type_; }
    // True while the measurement thread exists, or a tool change has not yet taken the
    // machine back from its measurement.
    bool Running() const;
    // The dialog was opened over the jog dialog (whose origin label shows a taken result).
    bool OpenedFromJog() const { return savedPanel_ == 2; }

private:
    // A stop key also tells the measurement that the operator stopped it.
    void StopKey() override;
    void OwnKey(DialogKey key) override;
    bool AskMoveToStart(const Osy& start);
    void Finish();
    void TakeOverResult();
    // The last measurement succeeded and its result may be taken over.
    bool Measured() const;
    // "Opakovat" may measure: nothing measures now and no program runs, or the program's
    // tool change waits and measures again itself.
    bool MayMeasure() const;

    UiBridge& bridge_;
    int type_ = 1;
    RSens senzor_;  // TS_Senzor
    AutoCloseCounter autoClose_;
    Osy lastShown_;
    std::unique_ptr<TsenzorTH> thread_;
};

}  // namespace mivora
