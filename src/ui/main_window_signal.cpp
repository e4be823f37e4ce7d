// The main window's end on a stop signal (SIGTERM, SIGHUP, SIGINT). The signal is the
// operator's stop: the signal watcher has posted it, so the running job sends "H" at once.
// Nobody is there to answer any more: an interruption or a tool change ends where the
// machine stands (no park), messages only go to the event log, open dialogs are cancelled
// (a machine dialog's close stops its work). Once no job holds the machine, which its end
// leaves standing with everything off and its journal written, the window closes without
// asking; the process exits with 128+signal.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <utility>

#include "core/event_log.h"
#include "core/message_port.h"
#include "core/stop_signals.h"
#include "machine/interruption.h"
#include "machine/machine_supervisor.h"
#include "ui/main_window.h"

namespace mivora::ui {

namespace {
// A dialog that goes on (a machine dialog stops its work first) is asked again after this.
constexpr qint64 kCloseAgainMs = 250;
}  // namespace

void TMain::StopSignalTimerTimer()
{
    if (StopSignalReceived() == 0)
        return;
    if (!endingOnSignal_) {
        endingOnSignal_ = true;
        TLog::Sys("Sys:Window ends on a stop signal");
        SetMsgPresenter(nullptr);  // questions are declined, messages logged
    }
    if (std::exchange(decisionAsked_, false))
        SbtnEndHereClick();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (!modalClosed_.isValid() || modalClosed_.elapsed() >= kCloseAgainMs) {
            modalClosed_.start();
            modal->close();
        }
        return;
    }
    if (Supervisor().Busy())
        return;  // the job ends the safe way: standstill read, then everything off
    close();     // the last window: the application ends (the close stops every timer)
}

}  // namespace mivora::ui
