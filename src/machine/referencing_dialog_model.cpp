/*
 * Drives the dialog's side of a referencing: opening or repeating claims RefIdle, resets the rows
 * and the shared progress, then starts the thread. From there the thread posts progress codes to
 * the shared atomics, and TimerTick compares them with shown_ and redraws the rows that changed.
 * The buttons act on whether the supervisor still holds the referencing job. Sent to the
 * background, the dialog keeps its timer until the job ends.
 */
#include "machine/referencing_dialog_model.h"
#include "machine/machine_supervisor.h"

#include "core/conversions.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/ui_bridge.h"
#include "machine/referencing.h"
#include "machine/referencing_state.h"

namespace mivora {

namespace {

constexpr int32_t kRefDialogPanel = 17;

// With false, an axis that takes no part counts as done: {kRefOk, kRefOk, kRefNotUsed} passes, but
// fails with true. kRefInit is -1, so a run just prepared does not pass.
bool AllReferenced(bool requireEveryAxis)
{
    for (const auto& status : RefAxisStatus) {
        const int32_t code = status;
        if (code != kRefOk && (requireEveryAxis || code != kRefNotUsed))
            return false;
    }
    return true;
}

}  // namespace

TRefMachDialog::TRefMachDialog(UiBridge& bridge) : bridge_(bridge) {}

TRefMachDialog::~TRefMachDialog() = default;

bool TRefMachDialog::Running() const
{
    return Supervisor().Holds(MachineJob::Referencing);
}

bool TRefMachDialog::InBackground() const
{
    return background_ && Running();
}

void TRefMachDialog::FormShow()
{
    TLog::Sys("Sys:RefDg Open");
    OpenPanel(kRefDialogPanel);
    StartRefMach();
}

void TRefMachDialog::StartRefMach()
{
    view_.TimerOn = true;
    bool idle = true;
    // Claims the run in one step, before Prepare resets the shared codes, so a second start can
    // neither wipe a live run's progress nor create another thread. On that path the timer stays
    // on and follows the existing run.
    if (!RefIdle.compare_exchange_strong(idle, false))
        return;  // one is running already
    JoinFinishedThread();
    Prepare();
    TLog::Sys("dbg:Thread.Ref create");
    thread_ = std::make_unique<TRefMachTh>(bridge_);
    thread_->Start();
}

void TRefMachDialog::Prepare()
{
    Supervisor().SetMoving(true);
    view_.State = "- probíhají reference stroje -";
    view_.StateColour = kArgbYellow;
    RStatus.RefStatus = 1;
    Parking = false;
    const auto& park = RGlob.Vymena;
    ParkPlanned = park.ParkAfterRef && (park.UsePark.x || park.UsePark.y || park.UsePark.z);
    const bool used[3] = {RGlob.UseRefer.x, RGlob.UseRefer.y, RGlob.UseRefer.z};
    for (int a = 0; a < 3; ++a) {
        RefAxisView& row = view_.Axis[a];
        row.Pos = "---.---";
        row.Status = RefStatusText(used[a] ? kRefWaiting : kRefNotUsed);
        row.Colour = used[a] ? kArgbYellow : kArgbGrey;
        row.Glyph = -1;
        row.Busy = BusyAnim::Stopped;
        RefAxisStatus[a] = kRefInit;
        // Equal codes keep the first tick from redrawing the row, so its waiting or unused text
        // stays until the thread posts another code.
        shown_[a] = kRefInit;
    }
    autoClose_.Start();
}

void TRefMachDialog::TimerTick()
{
    JoinFinishedThread();
    const bool running = Running();
    view_.RepeatEnabled = !running;
    view_.OkEnabled = !running;

    // Ticks during parking end here without updating shown_. An axis that reached kRefOk since the
    // last redraw gets its text now, but its green colour, glyph and distance only on the first
    // tick after Parking clears.
    if (AllReferenced(false) && Parking) {
        for (int a = 0; a < 3; ++a) {
            if (RefAxisStatus[a] == kRefOk)
                view_.Axis[a].Status = RefStatusText(kRefOk);
        }
        view_.State = "- OK, parkuji -";
        view_.StateColour = kArgbGreen;
        return;
    }
    // Done only once the thread has preset the counters and ended, so that neither the
    // text nor the automatic close can come before a late failure.
    if (AllReferenced(false) && !ParkPlanned && !Parking && RefIdle) {
        view_.State = "- reference dokončeny -";
        view_.StateColour = kArgbGreen;
        if (!background_ && RGlob.AutoClose && autoClose_.Tick()) {
            ClosePanel("Sys:RefDg Close (auto)");
            return;
        }
    }
    for (int a = 0; a < 3; ++a) {
        const int32_t code = RefAxisStatus[a];
        if (code == shown_[a])
            continue;
        DrawAxis(a, code);
        shown_[a] = code;
    }
    bridge_.RefreshIndicators();
    // In the background the timer follows the thread to its end and no further: the last
    // tick has drawn the final codes and the indicators.
    if (background_ && !running) {
        background_ = false;
        view_.TimerOn = false;
    }
}

// Called only for a changed code, so each case sets just what differs from the row's earlier look;
// kRefNotUsed, for example, keeps the grey that Prepare gave it.
void TRefMachDialog::DrawAxis(int axis, int32_t code)
{
    RefAxisView& row = view_.Axis[axis];
    row.Status = RefStatusText(code);
    switch (code) {
        case kRefInit:
            row.Colour = kArgbYellow;
            break;
        case kRefOk:
            row.Colour = kArgbGreen;
            row.Glyph = 0;
            row.Busy = BusyAnim::Hidden;
            row.Pos = TrimBlanks(FormatCoord3(RefDistance[axis]));
            break;
        case kRefNotLeft:
        case kRefNotFound:
        case kRefStopped:
        case kRefCommError:
            row.Colour = kArgbRed;
            row.Glyph = code == kRefStopped ? 3 : code == kRefCommError ? -1 : 1;
            row.Busy = BusyAnim::Hidden;
            view_.State = code == kRefStopped ? "- zastaveno uživatelem -" : "- došlo k chybě -";
            view_.StateColour = kArgbRed;
            RStatus.RefStatus = 0;
            break;
        case kRefRetracting:
        case kRefFound:
        case kRefSearching:
            row.Busy = BusyAnim::Running;
            break;
        case kRefWaiting:
            row.Busy = BusyAnim::Stopped;
            break;
        case kRefNotUsed:
            row.Glyph = 2;
            row.Busy = BusyAnim::Hidden;
            break;
        default:
            break;
    }
}

void TRefMachDialog::OwnKey(DialogKey key)
{
    if (key == DialogKey::O)
        SbtnRepeatClick();
}

void TRefMachDialog::SbtnCancelClick()
{
    if (Running()) {
        TLog::Sys("Usr:Halt (btn)");
        // The dialog stays open after the stop request so that the timer can show how the run
        // ends; a further press, once the job is over, closes it.
        PostStop();
        return;
    }
    TLog::Sys("Usr:Cancel (btn)");
    ClosePanel("Sys:RefDg Close");
}

void TRefMachDialog::SbtnOkClick()
{
    if (Running())
        return;  // the button is disabled while the thread runs
    TLog::Sys("Usr:Ok (btn)");
    ClosePanel("Sys:RefDg Close");
}

void TRefMachDialog::SbtnRepeatClick()
{
    if (Running())
        return;
    view_.TimerOn = false;
    TLog::Sys("Usr:Repeat (btn)");
    StartRefMach();
}

void TRefMachDialog::SbtnBackgroundClick()
{
    ClosePanel("Sys:RefDg Close");
    // Nobody else watches the thread: its result must still reach the Ref indicator.
    background_ = Running();
    view_.TimerOn = background_;
}

void TRefMachDialog::StopInBackground()
{
    if (!InBackground())
        return;
    // Cleared first, or TimerTick would switch the timer off when the run ends, as it does for a
    // closed dialog. If the job is over before SbtnCancelClick checks, that call closes the dialog
    // again.
    background_ = false;
    TLog::Sys("Sys:RefDg Open");
    OpenPanel(kRefDialogPanel);
    view_.TimerOn = true;
    SbtnCancelClick();
}

void TRefMachDialog::JoinFinishedThread()
{
    // Destroying the object waits for a live thread, so it is dropped only once finished;
    // otherwise a timer tick would block here.
    if (thread_ && thread_->Finished())
        thread_.reset();
}

}  // namespace mivora
