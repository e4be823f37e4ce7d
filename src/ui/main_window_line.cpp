// The main window's watch over the line while no machine job holds it: a line that hung up
// or a unit that stopped answering shows as the link gone (state, indicators, a message,
// "Připojit"). A job's own link failures stay the job's: the window looks only once the job
// has given the machine back.
#include <QTimer>
#include <chrono>
#include <string>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "machine/machine_supervisor.h"
#include "ui/main_window.h"

namespace mivora::ui {

namespace {

// One exchange, off the window thread: a silent line costs its time limits and repeats,
// which the window must not wait out. False only when nothing answered.
bool UnitAnswers(const std::string& cmd)
{
    if (Supervisor().Busy())
        return true;  // the job that holds the machine holds the link
    return SendCmd(cmd) != kCmdNoReply && !LineGone;
}

}  // namespace

void TMain::LineCheckTimerTimer()
{
    if (!LinkReady || Supervisor().Busy() || lineProbe_.valid())
        return;
    lineProbe_ = std::async(std::launch::async, UnitAnswers, std::string(1, IpAdr) + "SR6");
}

void TMain::WatchLine()
{
    bool answered = true;
    if (lineProbe_.valid()) {
        if (lineProbe_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        answered = lineProbe_.get();
    }
    if (!LinkReady || Supervisor().Busy())
        return;
    if (LineGone)
        LinkLost("line hung up");
    else if (!answered)
        LinkLost("no reply");
}

void TMain::LinkLost(const std::string& cause)
{
    TLog::Sys("Err:KPX link lost (" + cause + ")");
    LinkReady = false;  // the machine's state follows: Disconnected
    RStatus.KpxStatus = 0;
    RStatus.IntrStatus = 0;
    if (LineGone)
        RStatus.PortStatus = 0;
    intTimer_->stop();
    SetIndicatorHint(kKpx, main_text::kLinkLost);
    MainPanelSwith(false);
    RefreshMachineState();
    RefreshIndicators();
    ShowMsgDialog(main_text::kLinkLostMessage, TMsgType::mtError, 0);
}

}  // namespace mivora::ui
