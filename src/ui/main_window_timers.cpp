// The main window's timers and the window side of the machine threads' calls.
#include <QLabel>
#include <QTimer>

#include "core/geometry.h"
#include "core/machine_state.h"
#include "machine/interruption.h"
#include "machine/machine_supervisor.h"
#include "nc/gcode_line.h"
#include "ui/cycle_panel.h"
#include "ui/dialog_place.h"
#include "ui/intr_panel.h"
#include "ui/machine/sensor_dialog.h"
#include "ui/main_window.h"
#include "ui/position_line.h"
#include "ui/station_dialogs.h"
#include "ui/status_indicator.h"
#include "ui/view/toolpath_view.h"
#include "ui/view/view_pos.h"

namespace mivora::ui {

// Acts on one poll step in a fixed order: a lost link ends the tick before anything else, and a
// reload comes before the cycle start, so a start seen in the same step follows the reload.
void TMain::IntTimerTimer()
{
    const InputPollStep step = inputPoll_.Tick();
    // The poll is an exchange too: one that went unanswered in all its attempts needs no
    // second opinion from the line check.
    if (step.unanswered && LinkReady && !Supervisor().Busy()) {
        LinkLost("no reply");
        return;
    }
    if (step.reloadFile)
        ReloadProgram();
    if (step.refreshIndicators)
        RefreshIndicators();
    if (step.startCycle) {
        // The cycle's end restarts the timer.
        intTimer_->stop();
        SbtnRunClick();
        // When the click left no cycle active, no CycleEnd is due to restart the timer; without
        // this start the inputs would no longer be polled.
        if (!Supervisor().CycleActive())
            intTimer_->start();
    }
}

void TMain::BlinkTimerTimer()
{
    using namespace indicator_color;
    // The order must match that of indicators_, since both are read with the same index. Only a
    // zero byte blinks; other indicators keep their colours.
    const uint8_t bytes[kIndicatorCount] = {RStatus.PortStatus, RStatus.KpxStatus,  RStatus.IntrStatus,
                                            RStatus.RefStatus,  RStatus.DataStatus, RStatus.MinMaxStatus};
    for (int i = 0; i < kIndicatorCount; ++i)
        if (bytes[i] == 0)
            indicators_[i]->SetFill(blinkOn_ ? kBlinkDark : kBlinkBright);
    // Flipped once after the loop, so all blinking indicators share one phase.
    blinkOn_ = !blinkOn_;
}

void TMain::PosTimerTimer()
{
    const Osy pos = LiveFyzickaPoloha.Load();
    // The display is redrawn only when the position differs from the last one drawn; the line
    // watch and the state refresh run on every tick.
    if (!(pos == lastFyzickaPoloha_))
        DrawPosition(pos);
    WatchLine();
    RefreshMachineState();
}

void TMain::ListoutTimerTimer()
{
    GcodeoutList(GcodeListout.Load());
}

void TMain::CycleStateTimerTimer()
{
    // The qualified name picks the free function; unqualified, the lookup would find this method,
    // which takes no argument.
    const CycleIndicatorChanges changes = mivora::CycleStateTimerTimer(cycleView_);
    cyclePanel_->ShowStates(changes);
    if (changes.redrawPosition)
        DrawPosition(changes.position);
}

void TMain::DrawPosition(const Osy& pos)
{
    lastFyzickaPoloha_ = pos;
    viewPos_->Draw(pos);
}

void TMain::SetIntTimer(bool on)
{
    if (on)
        intTimer_->start();
    else
        intTimer_->stop();
}

void TMain::OriginChanged()
{
    // The machine has not moved, so PosTimerTimer would see an equal position and leave the old
    // coordinates standing.
    viewPos_->Draw(lastFyzickaPoloha_);
    if (toolpathView_)
        toolpathView_->OriginChanged();
}

void TMain::ShowSensor(int type)
{
    SensorDialog& sensor = StationSensorDialog(this);
    // A tool change's measurement stands in the same place each time, clear of the view's
    // centre and of the panel's answers.
    if (Supervisor().CycleActive())
        sensor.SetPlace(
            [this](QSize size) { return BelowPanelButtons(*panelRight_, intrPanel_->Buttons(), size, *this); });
    else
        sensor.SetPlace({});
    sensor.Start(type);
}

void TMain::ShowTool(const QString& tool, const QString& desc, const QString& info)
{
    cyclePanel_->ShowTool(tool, desc);
    // The current cause is passed back in, so only the information text changes.
    intrPanel_->Show(intrPanel_->Cause(), info, RGlob.PevnySens.Use);
}

void TMain::PreruseniStart(const QString& cause, const QString& info)
{
    ShowIntr(cause, info);
    // CycleStart stopped this timer; it runs again while the operator's decision is awaited, and
    // PreruseniEnd stops it.
    intTimer_->start();
    decisionAsked_ = true;
}

void TMain::PreruseniEnd()
{
    decisionAsked_ = false;
    intTimer_->stop();
    Closeintr();
}

void TMain::VymenaStart()
{
    RefreshIndicators();
    cyclePanel_->ShowToolChange(true);
}

void TMain::VymenaMidStart(const QString& info)
{
    ShowIntr(main_text::kVymena, info);
    intTimer_->start();
    decisionAsked_ = true;
}

void TMain::VymenaMidEnd()
{
    decisionAsked_ = false;
    // Unlike PreruseniEnd this leaves the interruption panel alone; VymenaEnd closes it.
    intTimer_->stop();
}

void TMain::VymenaEnd()
{
    // Looks for an existing dialog instead of creating one just to tell it the change is over.
    if (auto* sensor = findChild<SensorDialog*>())
        sensor->ToolChangeEnded();
    Closeintr();
    cyclePanel_->ShowToolChange(false);
    RefreshIndicators();
}

void TMain::CycleStart(int listoutInterval)
{
    intTimer_->stop();
    // Reset before the state timer starts, so the first tick does not compare with the previous
    // cycle.
    cycleView_ = CycleIndicatorView{};
    cyclePanel_->ResetLamps();
    cycleStateTimer_->start();
    // Zero or a negative interval becomes 100 ms, while 250 stays 250; a zero QTimer interval
    // would fire on every pass of the event loop.
    listoutTimer_->setInterval(listoutInterval > 0 ? listoutInterval : 100);
    listoutTimer_->start();
    panelMenu_->hide();
    intrPanel_->hide();
    cyclePanel_->show();
    // Fills the listing at once instead of after the first interval.
    GcodeoutList(GcodeListout.Load());
}

void TMain::CycleEnd()
{
    cycleStateTimer_->stop();
    listoutTimer_->stop();
    intTimer_->start();
    cyclePanel_->hide();
    intrPanel_->hide();
    panelMenu_->show();
    for (QLabel* label : listout_)
        label->hide();
    RefreshResumeButton();
    RefreshIndicators();
}

}  // namespace mivora::ui
