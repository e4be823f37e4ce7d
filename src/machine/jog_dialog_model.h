#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/machine_types.h"
#include "machine/jog_moves.h"
#include "machine/machine_dialog_model.h"
#include "machine/spindle_thread.h"

// The jog dialog ("JOG") as state: the operator moves the machine by steps or
// continuously, runs the spindle, calls the movable sensor and sets the work origin axis
// by axis. The window draws View() and forwards presses, releases, keys, track bars and
// its status timer; each move runs in a short-lived TJogTh.

namespace mivora {

class UiBridge;
class TJogTh;

struct JogDialogView {
    int32_t PressedStep = 4;  // SbtnStep1..6
    std::string Step1Caption;
    std::array<int32_t, kJogDirCount> DirImage{};  // indexed by JogDir
    std::array<std::string, 3> Pos;                // LabJogPosX/Y/Z
    uint32_t PosColour = kArgbGreen;
    std::array<std::string, 3> RefPt;  // LabRefPtX/Y/Z
    std::array<bool, 3> SetRefPressed{};
    std::string CoordSys = "MCS";
    int32_t FeedBar = 0;
    bool FeedBarEnabled = true;
    int32_t SpindleBar = 0;
    std::string Feed;      // LabJogPosF
    std::string FeedUnit;  // LabJogFUnit
    std::string Spindle;   // LabJogPosS
    bool TimerOn = false;  // JogStatusTimer
    bool Open = false;
};

class TJogDialog : public MachineDialogModel<JogDialogView> {
public:
    // Both track bars run from 0 to this.
    static constexpr int32_t kTrackMax = 100;

    explicit TJogDialog(UiBridge& bridge);
    ~TJogDialog() override;

    void FormShow();
    // Step buttons 1..6 (pulse, 0.01, 0.1, 1, 10, continuous); any other value stands for
    // the form itself and selects 1 mm.
    void JogStep(int button);
    void SbtnJogMouseDown(JogDir dir);
    // Releasing any direction button: stops a continuous jog.
    void SbtnJogMouseUp();
    void SbtnStopMouseDown();
    // Takes the machine position of one axis (0 X, 1 Y, 2 Z) as the origin being edited.
    void JogSetRefBod(int axis);
    void SBtnDgCoordSysClick();
    void TrBarFeedChange(int32_t value);
    void TrbarSpindleChange(int32_t value);
    void SbtnJogSpindleOnClick();
    // True when the window is to show the sensor dialog for the movable sensor.
    bool SbtnSenzorClick();
    // After the sensor dialog: its confirmed result may have changed the Z origin.
    void SensorDialogClosed();
    void SbtnOkClick() override;
    void SbtnCancelClick() override;
    void JogStatusTimerTimer();

    double Step() const { return step_; }
    double JogSpeed() const { return jogSpeed_; }
    const Osy& JogTargetValue() const { return jogTarget_; }
    bool JogMcs() const { return jogMcs_; }
    int32_t JogSpindleSpeed() const { return jogSpindleSpeed_; }
    // True while a jog thread exists.
    bool Jogging() const;
    bool Moving() const;  // the jog's thread is started and not finished, or motion runs

private:
    // Shift with X, Y or Z takes that axis's machine position as the origin.
    void OwnKey(DialogKey key) override;
    void JogMove(JogDir dir);
    void StartJog();
    void BtnEnaDis();
    void ShowPosition(const Osy& pos);
    void ShowFeed();
    void StopRunningJog();
    void FormClose(const char* logLine);
    void ReapThread();
    void VretenoStart();
    void VretenoStop();

    UiBridge& bridge_;
    double step_ = 1.0;  // TS_Step
    double jogSpeed_ = 0.0;
    Osy jogTarget_;
    bool jogMcs_ = true;
    int32_t jogSpindleSpeed_ = 0;
    Osy lastShown_;  // TS_LastFyzickaPoloha
    std::unique_ptr<TJogTh> thread_;
    SpindleRunner spindle_;
};

}  // namespace mivora
