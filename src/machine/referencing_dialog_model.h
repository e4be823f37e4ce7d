#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/machine_types.h"
#include "machine/machine_dialog_model.h"

// The machine referencing dialog as state: what each axis row shows, the overall state
// line, which buttons are enabled, and when the dialog closes. The window draws View()
// and forwards its timer, keys and buttons; the referencing itself runs in TRefMachTh.

namespace mivora {

class UiBridge;
class TRefMachTh;

enum class BusyAnim : uint8_t { Hidden, Stopped, Running };

// One axis row: status text, the colour of its status, letter, position and unit
// labels, the result glyph (-1 none, 0 OK, 1 error, 2 not referenced, 3 stopped), the
// busy animation and the distance found.
struct RefAxisView {
    std::string Status;
    uint32_t Colour = kArgbYellow;
    int32_t Glyph = -1;
    BusyAnim Busy = BusyAnim::Stopped;
    std::string Pos = "---.---";
};

struct RefDialogView {
    std::array<RefAxisView, 3> Axis;
    std::string State;  // LabRefState
    uint32_t StateColour = kArgbYellow;
    bool RepeatEnabled = false;  // "Opakovat"
    bool OkEnabled = false;
    bool TimerOn = false;
    bool Open = false;
};

class TRefMachDialog : public MachineDialogModel<RefDialogView> {
public:
    explicit TRefMachDialog(UiBridge& bridge);
    ~TRefMachDialog() override;

    // Opening: remembers the main window's position panel, prepares and starts.
    void FormShow();
    // The status timer (StatTimInterval ms).
    void TimerTick();
    void SbtnCancelClick() override;
    void SbtnOkClick() override;
    void SbtnRepeatClick();
    // "Na pozadí": the dialog closes, the referencing goes on.
    void SbtnBackgroundClick();
    // The main window's "Konec" while the referencing runs in the background: the dialog
    // opens again and stops it as its own Cancel does, so the operator sees it end.
    void StopInBackground();

    // "Na pozadí" closed the dialog and its referencing still runs.
    bool InBackground() const;

    // Starts a referencing thread unless one runs already.
    void StartRefMach();
    // Resets every row, the state line and the shared progress to the start of a run.
    void Prepare();

    // True while the referencing thread exists.
    bool Running() const;

private:
    void OwnKey(DialogKey key) override;
    void DrawAxis(int axis, int32_t code);
    void JoinFinishedThread();

    UiBridge& bridge_;
    std::array<int32_t, 3> shown_{};  // RefAxisShown
    AutoCloseCounter autoClose_;
    bool background_ = false;  // closed by "Na pozadí"; the timer follows the thread
    std::unique_ptr<TRefMachTh> thread_;
};

}  // namespace mivora
