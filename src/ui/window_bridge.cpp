/*
 * Carries the engine's calls to the main window through one SyncCallQueue. The drawing methods
 * pack their arguments by value into a closure, Run hands it to the queue, and the wake-up
 * callback posts RunPending to the window thread's event loop. That thread must therefore keep
 * processing events for calls from other threads to get through. After Close the drawing closures
 * are dropped, while work given to OnWindowThread runs on the caller's thread instead.
 */
#include "ui/window_bridge.h"

#include "ui/cycle_panel.h"
#include "ui/main_window.h"

namespace mivora::ui {

namespace {
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}
}  // namespace

WindowBridge::WindowBridge(TMain& main) : main_(main)
{
    // The queued connection makes RunPending run in the thread this object belongs to, whichever
    // thread triggers the wake-up. Both lambdas use this, so the queue must not outlive the
    // bridge; it is a member for that reason.
    queue_.SetWakeUp([this] {
        QMetaObject::invokeMethod(
            this, [this] { queue_.RunPending(); }, Qt::QueuedConnection);
    });
}

WindowBridge::~WindowBridge()
{
    Close();
}

// The closures reach the window through the reference main_, so this has to happen before the
// window is destroyed. The destructor calls it again, which makes a second call part of normal
// use.
void WindowBridge::Close()
{
    queue_.Close();
}

// The result of Call is dropped: a drawing request refused by a closed queue needs no substitute,
// unlike the work in OnWindowThread.
void WindowBridge::Run(std::function<void()> fn)
{
    queue_.Call(std::move(fn));
}

void WindowBridge::DrawPosition(const Osy& pos)
{
    Run([this, pos] { main_.DrawPosition(pos); });
}

void WindowBridge::SetRefStatusHint(const std::string& text)
{
    // The text is captured as a copy and becomes a QString only inside the closure, on the window
    // thread.
    Run([this, text] { main_.SetIndicatorHint(TMain::kRef, Q(text)); });
}

void WindowBridge::RefreshIndicators()
{
    Run([this] { main_.RefreshIndicators(); });
}

void WindowBridge::SetIntTimer(bool on)
{
    Run([this, on] { main_.SetIntTimer(on); });
}

void WindowBridge::OriginChanged()
{
    Run([this] { main_.OriginChanged(); });
}

void WindowBridge::ShowSensorDialog(int type)
{
    Run([this, type] { main_.ShowSensor(type); });
}

void WindowBridge::ShowPark(bool on)
{
    Run([this, on] { main_.Cycle().ShowPark(on); });
}

void WindowBridge::ShowDwell(const std::string& text)
{
    Run([this, text] { main_.Cycle().ShowDwell(Q(text)); });
}

void WindowBridge::HideDwell()
{
    Run([this] { main_.Cycle().HideDwell(); });
}

void WindowBridge::ShowFeed(const std::string& feed, const std::string& percent)
{
    Run([this, feed, percent] { main_.Cycle().ShowFeed(Q(feed), Q(percent)); });
}

void WindowBridge::ShowSpindle(const std::string& speed, const std::string& percent)
{
    Run([this, speed, percent] { main_.Cycle().ShowSpindle(Q(speed), Q(percent)); });
}

void WindowBridge::ShowTool(const std::string& tool, const std::string& desc, const std::string& info)
{
    Run([this, tool, desc, info] { main_.ShowTool(Q(tool), Q(desc), Q(info)); });
}

void WindowBridge::PreruseniStart(const std::string& cause, const std::string& info)
{
    Run([this, cause, info] { main_.PreruseniStart(Q(cause), Q(info)); });
}

void WindowBridge::PreruseniEnd()
{
    Run([this] { main_.PreruseniEnd(); });
}

void WindowBridge::VymenaStart()
{
    Run([this] { main_.VymenaStart(); });
}

// The window takes only the info text; index ends here.
void WindowBridge::VymenaMidStart(int index, const std::string& info)
{
    (void)index;
    Run([this, info] { main_.VymenaMidStart(Q(info)); });
}

void WindowBridge::VymenaMidEnd()
{
    Run([this] { main_.VymenaMidEnd(); });
}

void WindowBridge::VymenaEnd()
{
    Run([this] { main_.VymenaEnd(); });
}

void WindowBridge::CycleStart(int listoutInterval)
{
    Run([this, listoutInterval] { main_.CycleStart(listoutInterval); });
}

void WindowBridge::CycleEnd()
{
    Run([this] { main_.CycleEnd(); });
}

// For work that must be done even without a window. A false result from Call means the queue did
// not take it, so the caller runs it itself.
void WindowBridge::OnWindowThread(const std::function<void()>& work)
{
    // Once the window is gone nothing draws: the work runs here.
    if (!queue_.Call(work))
        work();
}

}  // namespace mivora::ui
