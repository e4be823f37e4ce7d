#include "link/connection.h"

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "link/commands.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "link/transport_internal.h"

namespace mivora {

Snapshot<KpxInfo> KpxInfoView;
Snapshot<LinkHints> LinkHintTexts;

namespace {

std::string Cmd(char addr, std::string_view text)
{
    return std::string(1, addr) + std::string(text);
}

std::string ReplyData()
{
    const std::string reply = LastReply.Load();
    return reply.size() > 2 ? reply.substr(2) : std::string();
}

ModuleView Found(const std::string& version)
{
    return ModuleView{version, kLampGreen, false};
}
ModuleView Missing()
{
    return ModuleView{"Nenalezeno", kLampRed, true};
}

// "?" to one module through the transport, with the log lines of `kind`.
ModuleView QueryModule(const char* kind, char addr)
{
    const std::string who = std::string(kind) + " adr=" + addr;
    if (SendQueued(Cmd(addr, "?")) != kCmdDone) {
        TLog::Sys("Err:KPX " + who + " not responding");
        return Missing();
    }
    TLog::Sys("Sys:KPX " + who + " OK");
    return Found(ReplyData());
}

// The interpolator's step rate bounds every speed value the station sends. Without
// checksums a damaged version text can read as another valid one, so the rate is taken
// only from two agreeing replies and only within the rates a unit can have; otherwise the
// last good rate stays in force.
void TakeMaxStepRate(std::string version)
{
    constexpr int32_t kLowestRate = 1000, kHighestRate = 10'000'000;  // steps/s
    bool agreed = false;
    for (int attempt = 0; !agreed && attempt <= link::Config().errAtempts; ++attempt) {
        if (SendQueued(Cmd(IpAdr, "?")) != kCmdDone)
            break;
        agreed = ReplyData() == version;
        version = ReplyData();
    }
    int32_t rate = 0;
    if (agreed && ParseMaxPulsu(version, rate) && rate >= kLowestRate && rate <= kHighestRate) {
        MaxPulsu = rate;
        return;
    }
    TLog::Sys("Err:KPX interp step rate not read alike (\"" + version + "\"), kept " + std::to_string(MaxPulsu));
}

void SetPortHint()
{
    LinkHints hints = LinkHintTexts.Load();
    hints.port = "Port=COM" + std::to_string(ComPort) + "\r\n" + "Baud=" + std::to_string(BaudRate(Baud));
    LinkHintTexts.Store(hints);
}

void SetKpxHint(const KpxInfo& info)
{
    LinkHints hints = LinkHintTexts.Load();
    hints.kpx = "KPX=" + info.interp.version + "\r\n" + "ID=" + info.id;
    LinkHintTexts.Store(hints);
}

}  // namespace

uint8_t KpxIdentify(bool showErrors)
{
    using namespace link;
    const LinkConfig c = Config();
    bool identified = false;
    {
        ExchangeGuard exchange;
        // Asked again like any other command: one lost reply must not fail the connection.
        for (int attempt = 0; exchange && !identified && attempt <= c.errAtempts && !LineGone; ++attempt) {
            if (attempt > 0)
                SleepMs(c.errSleep);
            LinkWrite(c, FrameText(Cmd(c.ipAdr, "?"), c.checkSum) + "\r");
            std::string line;
            identified = LinkReadLine(c, c.timeLimitCmd, line) && line.find("IP") != std::string::npos;
        }
    }
    if (identified)
        return 2;
    if (showErrors)
        ShowMsgDialog("KPX jednotka není k portu COM" + std::to_string(ComPort) + " " + "připojena nebo neodpovídá",
                      TMsgType::mtError, 11);
    return 0;
}

KpxInfo GetKpxInfo()
{
    KpxInfo info = KpxInfoView.Load();
    if (!LinkReady)
        return info;
    TLog::Sys("Sys:Get KPX info");

    info.interp = QueryModule("interp", IpAdr);
    if (info.interp.lamp == kLampGreen) {
        TakeMaxStepRate(info.interp.version);
        if (SendQueued(Cmd(IpAdr, "Q")) != kCmdDone) {
            TLog::Sys(std::string("Err:KPX interp adr=") + IpAdr + " read ID FAILED");
            info.interp = Missing();
            info.id = "Nenalezeno";
        } else {
            info.id = ReplyData();
            SetIpIdKpx(info.id);
            RefreshLinkSettings();  // the packet error log is named after the unit
            TLog::Sys("Sys:KPX ID=" + info.id);
        }
    }

    info.poscnt = QueryModule("counter", CntAdr);

    if (FrekvAdr == 'N') {
        TLog::Sys("Err:KPX freq adr not used");
        info.freq = ModuleView{"Nepoužito", kLampGrey, false};
    } else {
        info.freq = QueryModule("freq", FrekvAdr);
    }
    KpxInfoView.Store(info);
    return info;
}

bool KpxConnect(bool showErrors)
{
    ExchangeBusy = false;
    TLog::Sys("Sys:Connect KPX Start");
    RefreshLinkSettings();
    if (PortOpen && LineGone)
        ComClose();  // a port whose line went away is opened afresh
    if (ComType == 0 && !PortOpen)
        ComOpen(ComPort, Baud, 'n', 8, 1, showErrors);
    if (RStatus.PortStatus == 2) {
        SetCheckSumMode(CheckSum);
        SetPortHint();
        RStatus.KpxStatus = KpxIdentify(showErrors);
    }
    bool connected = false;
    if (RStatus.KpxStatus == 2) {
        RStatus.RefStatus = 1;
        RStatus.IntrStatus = 0;
        LinkReady = true;
        connected = true;
        SetKpxHint(GetKpxInfo());
        TLog::SysResize(RGlob.MaxSysLogCount);
        TLog::SysLoad();
        if (!CheckSum)
            TLog::Sys("Sys:Checksums off: a damaged reply can read as another valid one");
    }
    TLog::Sys("Sys:Connect KPX End");
    return connected;
}

StartupLink StartupConnect()
{
    if (!AutoConnect)
        return StartupLink::kStartPortUpdates;
    if (KpxConnect(!AutoSearch))
        return StartupLink::kConnected;
    return AutoSearch ? StartupLink::kOpenAutoDetect : StartupLink::kStartPortUpdates;
}

PortUpdateStep PortUpdateTick()
{
    PortUpdateStep step;
    if (!AutoConnect)
        return step;
    step.setConnectButton = true;
    if (KpxConnect(false)) {
        step.connected = true;
        step.restartTimer = false;
        step.connectButtonEnabled = false;
    } else {
        step.connectButtonEnabled = true;
    }
    return step;
}

}  // namespace mivora
