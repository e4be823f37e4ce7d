/*
 * Turns the jog window's events into changes of view_ and into at most one jog thread at a time. A
 * direction press goes through JogMove, which computes a target from FyzickaPoloha and starts a
 * TJogTh. The status timer then draws the live position until ReapThread finds the thread
 * finished, joins it and refreshes the buttons. Stops are only requests made with PostStop, so the
 * thread ends some time after the call. The origin is edited in RGlob.TmpRefBod and reaches
 * RGlob.RefBodGlob only through OK.
 */
#include "machine/jog_dialog_model.h"
#include "machine/machine_supervisor.h"

#include <cmath>

#include "core/conversions.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/ui_bridge.h"
#include "machine/axis_access.h"
#include "machine/jog.h"

namespace mivora {

namespace {

constexpr int32_t kJogDialogPanel = 2;

struct StepButton {
    double step;
    const char* log;
};
// Indexed by button number minus one. The first and last entries hold marker values rather than
// lengths; JogTarget compares the step with them exactly.
constexpr StepButton kSteps[6] = {
    {kJogPulse, "Usr:Step pulse"}, {0.01, "Usr:Step 0,01"}, {0.1, "Usr:Step 0.1"},
    {1.0, "Usr:Step 1"},           {10.0, "Usr:Step 10"},   {kJogContinuous, "Usr:Step cont"},
};

std::string Trimmed3(double v)
{
    return TrimBlanks(FormatCoord3(v));
}

std::string OriginText(const Osy& o)
{
    return "(X=" + Trimmed3(o.x) + " Y=" + Trimmed3(o.y) + " Z=" + Trimmed3(o.z);
}

}  // namespace

TJogDialog::TJogDialog(UiBridge& bridge) : bridge_(bridge) {}

TJogDialog::~TJogDialog() = default;

// Stays true after the thread has finished, until ReapThread drops it.
bool TJogDialog::Jogging() const
{
    return thread_ != nullptr;
}

// A jog's thread marks the motion only once it runs: a stop between the press and then
// must still reach it.
bool TJogDialog::Moving() const
{
    return Supervisor().Moving() || (thread_ && !thread_->Finished());
}

void TJogDialog::FormShow()
{
    // A jog stopped by the last closing may still be held here; joining it first brings
    // FyzickaPoloha up to date before it is shown below.
    ReapThread();
    TLog::Sys("Sys:JogDg Open " + OriginText(RGlob.RefBodGlob));
    bridge_.SetIntTimer(false);
    TLog::Sys("Com:=== JOG ===");
    // Clears the pressed origin buttons of the previous opening. This has to precede OpenPanel,
    // which sets Open in the same view.
    view_ = JogDialogView{};
    view_.Step1Caption = "Krok";
    view_.FeedBar = kTrackMax;
    view_.SpindleBar = kTrackMax;
    // The edit works on this copy, so Cancel has nothing to undo.
    RGlob.TmpRefBod = RGlob.RefBodGlob;
    OpenPanel(kJogDialogPanel);
    BtnEnaDis();
    // Full rapid speed, matching the feed bar set to kTrackMax above.
    jogSpeed_ = RGlob.SpolparObr.Rychloposuv;
    ShowFeed();
    view_.Spindle = std::to_string(jogSpindleSpeed_);
    jogMcs_ = true;
    view_.CoordSys = "MCS";
    view_.PosColour = kArgbGreen;
    JogStep(0);
    lastShown_ = FyzickaPoloha;
    for (int a = 0; a < 3; ++a) {
        view_.Pos[a] = FormatCoord3(AxisOf(FyzickaPoloha, a));
        view_.RefPt[a] = FormatCoord3(AxisOf(RGlob.RefBodGlob, a));
    }
}

void TJogDialog::JogStep(int button)
{
    if (button >= 1 && button <= 6) {
        step_ = kSteps[button - 1].step;
        view_.PressedStep = button;
        TLog::Sys(kSteps[button - 1].log);
    } else {
        step_ = 1.0;
        view_.PressedStep = 4;
        TLog::Sys("Sys:Step 1");
    }
    PostStop();  // a running jog stops
}

void TJogDialog::SbtnJogMouseDown(JogDir dir)
{
    TLog::Sys("dbg:TJogDialog.JogMove Start;");
    if (const char* line = JogDirectionInfo(dir).buttonLog)
        TLog::Sys(line);
    JogMove(dir);
}

void TJogDialog::JogMove(JogDir dir)
{
    // A finished but unreaped thread still counts as Jogging() and would swallow this press.
    ReapThread();
    // Moving() on the supervisor covers motion of other jobs; Jogging() covers a thread that was
    // started but has not marked its motion yet.
    if (Supervisor().Moving() || Jogging())
        return;
    TLog::Sys(JogDirectionInfo(dir).log);
    jogTarget_ = JogTarget(dir, FyzickaPoloha, step_, KrNaMm, Limity);
    // JogStep posts a stop even when nothing moves, and such a leftover could end the new jog. It
    // is withdrawn only after the check above, so a stop meant for a running move is never
    // cancelled.
    WithdrawStop();
    StartJog();
}

void TJogDialog::StartJog()
{
    // The timer tick does nothing while this is off, and it is the tick that normally reaps the
    // thread.
    view_.TimerOn = true;
    thread_ = std::make_unique<TJogTh>(bridge_, jogSpeed_, jogTarget_);
    thread_->Start();
}

void TJogDialog::SbtnJogMouseUp()
{
    // A step move runs on to its target after the button is released; only a continuous one
    // depends on it being held.
    if (step_ == kJogContinuous && Moving()) {
        TLog::Sys("Usr:JOG Stop");
        PostStop();
    }
}

void TJogDialog::SbtnStopMouseDown()
{
    if (Moving()) {
        TLog::Sys("Usr:JOG Stop");
        PostStop();
    }
}

void TJogDialog::JogStatusTimerTimer()
{
    if (!view_.TimerOn)
        return;
    const Osy pos = LiveFyzickaPoloha.Load();
    if (!(pos == lastShown_)) {
        ShowPosition(pos);
        lastShown_ = pos;
    }
    ReapThread();
}

void TJogDialog::ReapThread()
{
    // Returning while the thread still runs keeps the reset below from blocking the window in a
    // join.
    if (!thread_ || !thread_->Finished())
        return;
    thread_.reset();  // joins: the thread has handed its motion state back
    view_.TimerOn = false;
    ShowPosition(FyzickaPoloha);
    lastShown_ = FyzickaPoloha;
    BtnEnaDis();
}

void TJogDialog::BtnEnaDis()
{
    view_.DirImage = JogButtonImages(FyzickaPoloha, Limity);
}

void TJogDialog::ShowPosition(const Osy& pos)
{
    bridge_.DrawPosition(pos);
    for (int a = 0; a < 3; ++a) {
        // In WCS the origin being edited is subtracted: machine X 120 with TmpRefBod.x 100 shows
        // 20.
        const double shown = jogMcs_ ? AxisOf(pos, a) : AxisOf(pos, a) - AxisOf(RGlob.TmpRefBod, a);
        view_.Pos[a] = FormatCoord3(shown);
    }
}

void TJogDialog::SBtnDgCoordSysClick()
{
    jogMcs_ = !jogMcs_;
    view_.CoordSys = jogMcs_ ? "MCS" : "WCS";
    view_.PosColour = jogMcs_ ? kArgbGreen : kArgbYellow;
    TLog::Sys(jogMcs_ ? "Usr:SwitchToMCS" : "Usr:SwitchToWCS");
    ShowPosition(LiveFyzickaPoloha.Load());
}

void TJogDialog::JogSetRefBod(int axis)
{
    if (axis < 0 || axis > 2)
        return;
    if (Moving())
        PostStop();
    view_.FeedBarEnabled = true;
    // One snapshot serves both the new origin and the redraw, so in WCS the chosen axis reads
    // exactly zero afterwards.
    const Osy pos = LiveFyzickaPoloha.Load();
    AxisOf(RGlob.TmpRefBod, axis) = AxisOf(pos, axis);
    view_.SetRefPressed[axis] = true;
    view_.RefPt[axis] = FormatCoord3(AxisOf(RGlob.TmpRefBod, axis));
    ShowPosition(pos);
}

void TJogDialog::ShowFeed()
{
    if (RGlob.FeedUnitmmpm) {
        // Truncated, not rounded: 12.345 mm/s is 740.7 mm/min and shows as 740.
        view_.Feed = std::to_string(static_cast<int64_t>(std::trunc(jogSpeed_ * 60.0)));
        view_.FeedUnit = "mm/m";
    } else {
        view_.Feed = Trimmed3(jogSpeed_);
        view_.FeedUnit = "mm/s";
    }
}

void TJogDialog::TrBarFeedChange(int32_t value)
{
    view_.FeedBar = value;
    // A running jog received its speed by value at the start, so a change here counts from the
    // next press.
    jogSpeed_ = RGlob.SpolparObr.Rychloposuv / kTrackMax * value;
    ShowFeed();
}

void TJogDialog::TrbarSpindleChange(int32_t value)
{
    view_.SpindleBar = value;
    const double span = static_cast<double>(Vreteno.MaxOtacky) - Vreteno.MinOtacky;
    // Bar 0 gives MinOtacky and bar 100 gives MaxOtacky. With limits 5000 and 25000, bar 25 gives
    // 20000 / 100 * 25 + 5000 = 10000.
    jogSpindleSpeed_ = static_cast<int32_t>(std::lround(span / kTrackMax * value + Vreteno.MinOtacky));
    view_.Spindle = std::to_string(jogSpindleSpeed_);
    if (jogSpindleSpeed_ != 0 || !RStatus.SpindleActive) {
        OrigOtacky = jogSpindleSpeed_;
    } else {
        VretenoStop();
    }
    if (RStatus.SpindleActive)
        VretenoStart();  // applies the new speed
}

void TJogDialog::SbtnJogSpindleOnClick()
{
    if (RStatus.SpindleActive) {
        VretenoStop();
    } else {
        VretenoStart();
    }
}

// The spindle runs through its own thread, so the dialog stays responsive meanwhile.
void TJogDialog::VretenoStart()
{
    spindle_.Start(bridge_, 3, false);
}
void TJogDialog::VretenoStop()
{
    spindle_.Start(bridge_, 5, false);
}

bool TJogDialog::SbtnSenzorClick()
{
    if (!RGlob.PohybSens.Use)
        return false;
    TLog::Sys("Usr:Mea Senz1");
    return true;
}

void TJogDialog::SensorDialogClosed()
{
    view_.RefPt[2] = FormatCoord3(RGlob.TmpRefBod.z);
}

void TJogDialog::StopRunningJog()
{
    if (Moving())
        PostStop();
}

void TJogDialog::SbtnOkClick()
{
    TLog::Sys("Usr:Ok (btn)");
    // Must come before FormClose, which logs RefBodGlob, and before OriginChanged announces the
    // new origin.
    RGlob.RefBodGlob = RGlob.TmpRefBod;
    StopRunningJog();
    FormClose("Sys:JogDg Close ");
    bridge_.OriginChanged();
}

void TJogDialog::SbtnCancelClick()
{
    TLog::Sys("Usr:Cancel");
    StopRunningJog();
    FormClose("Sys:JogDg Close ");
}

void TJogDialog::FormClose(const char* logLine)
{
    // A jog stopped by closing is reaped later (next press, next opening or the end of
    // the program): joining here could wait on a thread that waits for this window.
    ClosePanel(logLine + OriginText(RGlob.RefBodGlob));
    // Counterpart of SetIntTimer(false) in FormShow; both OK and Cancel pass through here.
    bridge_.SetIntTimer(true);
}

// KeyDown calls this only while the supervisor reports no motion, and it has already dealt with
// Esc and Enter.
void TJogDialog::OwnKey(DialogKey key)
{
    switch (key) {
        case DialogKey::ShiftX:
            JogSetRefBod(0);
            break;
        case DialogKey::ShiftY:
            JogSetRefBod(1);
            break;
        case DialogKey::ShiftZ:
            JogSetRefBod(2);
            break;
        default:
            break;
    }
}

}  // namespace mivora
