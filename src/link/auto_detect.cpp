#include "link/auto_detect.h"

#include <algorithm>

#include "core/machine_state.h"
#include "link/serial_port.h"
#include "link/transport.h"

namespace mivora {

RComPar AutoDetectResult;

namespace {

// The identification query of the search: "!" + address + "?" without a checksum (the
// unit answers it in either checksum mode). True when an interpolator answered; `info`
// gets its text without the first two characters.
bool KpxQuery(char adr, int timeLimit, std::string& info)
{
    ComWrite(std::string("!") + adr + "?\r");
    std::string line;
    if (!ComReadLine(timeLimit, line) || line.find("IP") == std::string::npos)
        return false;
    info = line.size() > 2 ? line.substr(2) : std::string();
    return true;
}

int Progress(int port, int baudPosition, int maxPort)
{
    if (maxPort <= 0)
        return 100;
    return std::clamp(port * baudPosition * 100 / (maxPort * 8), 0, 100);
}

}  // namespace

const char* DetectStateText(uint8_t state)
{
    switch (state) {
        case kDetectWaiting:
            return "- čeká -";
        case kDetectSearching:
            return "- hledám -";
        case kDetectFound:
            return "OK!";
        case kDetectNotFound:
            return "Nenalezeno";
        case kDetectStopped:
            return "- zastaveno -";
        default:
            return "________";
    }
}

std::string DetectTargetText(const DetectState& s)
{
    return std::string("Prohledávám:") + "Adr:" + s.targetAdr + " COM" + std::to_string(s.targetPort) +
           "  Baud:" + std::to_string(BaudRate(s.targetBaud));
}

std::string DetectInfoText(const DetectState& s)
{
    const auto all = [&](uint8_t v) { return s.ipStatus == v && s.cntStatus == v && s.freqStatus == v; };
    if (all(kDetectStopped))
        return "- zastaveno uživatelem -";
    if (s.found && s.ipStatus == kDetectFound && s.cntStatus == kDetectFound)
        return "- detekce dokončena -";
    if (all(kDetectNotFound))
        return "- jednotka nebyla nalezena -";
    return "- probíhá autodetekce -";
}

AutoDetectSearch::~AutoDetectSearch()
{
    Stop();
    Wait();
}

template <typename F>
void AutoDetectSearch::Update(F change)
{
    std::lock_guard lock(mutex_);
    change(state_);
}

void AutoDetectSearch::Start()
{
    {
        std::lock_guard lock(mutex_);
        if (state_.running)
            return;
    }
    Wait();
    if (PortOpen)
        ComClose();
    stop_ = false;
    {
        std::lock_guard lock(mutex_);
        state_ = DetectState{};
        state_.running = true;
        result_ = RComPar{};
    }
    thread_ = std::thread(&AutoDetectSearch::Run, this, RGlob.MaxPortNum, RGlob.TimeLimitCmd);
}

void AutoDetectSearch::Stop()
{
    std::lock_guard lock(mutex_);
    if (!state_.running)
        return;
    stop_ = true;
    state_.stopped = true;
    state_.ipStatus = state_.cntStatus = state_.freqStatus = kDetectStopped;
}

void AutoDetectSearch::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

DetectState AutoDetectSearch::State() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

RComPar AutoDetectSearch::Result() const
{
    std::lock_guard lock(mutex_);
    return result_;
}

bool AutoDetectSearch::TryPort(int port, uint8_t baud, char adr, int timeLimit)
{
    if (!ComOpen(static_cast<uint8_t>(port), baud, 'n', 8, 1, false))
        return false;
    std::string ipInfo;
    if (!KpxQuery(adr, timeLimit, ipInfo)) {
        ComClose();
        return false;
    }
    std::string freqInfo;
    const bool freq = KpxQuery('7', timeLimit, freqInfo);
    std::lock_guard lock(mutex_);
    result_ = RComPar{true, 0, static_cast<uint8_t>(port), baud, adr, adr, freq ? '7' : 'N'};
    state_.ipStatus = state_.cntStatus = kDetectFound;
    state_.ipInfo = state_.cntInfo = ipInfo;
    state_.freqStatus = freq ? kDetectFound : kDetectNotFound;
    state_.freqInfo = freq ? freqInfo : std::string();
    state_.found = true;
    return true;
}

void AutoDetectSearch::Run(int maxPort, int timeLimit)
{
    Update([](DetectState& s) { s.ipStatus = kDetectSearching; });
    bool found = false;
    for (int pos = 0; pos < 8 && !found && !stop_; ++pos) {
        const uint8_t baud = kDetectBaudOrder[pos];
        for (char adr = '0'; adr <= '7' && !found && !stop_; ++adr) {
            for (int port = 1; port <= maxPort && !found && !stop_; ++port) {
                Update([&](DetectState& s) {
                    s.progress = Progress(port, pos + 1, maxPort);
                    s.targetAdr = adr;
                    s.targetPort = port;
                    s.targetBaud = baud;
                });
                if (onTry)
                    onTry(State());
                found = TryPort(port, baud, adr, timeLimit);
            }
        }
    }
    // A stopped search leaves no port open: the next connection must open its own.
    if (!found && PortOpen)
        ComClose();
    std::lock_guard lock(mutex_);
    state_.progress = 100;
    if (!found && state_.stopped) {
        state_.ipStatus = state_.cntStatus = state_.freqStatus = kDetectStopped;
    } else if (!found) {
        state_.ipStatus = state_.cntStatus = state_.freqStatus = kDetectNotFound;
    }
    state_.running = false;
}

bool AutoDetectSearch::ApplyResult()
{
    Wait();
    const RComPar r = Result();
    AutoDetectResult = r;
    if (!r.Found)
        return false;
    IpAdr = r.IpAdr;
    CntAdr = r.CntAdr;
    FrekvAdr = r.FrekvAdr;
    ComPort = r.ComNum;
    Baud = r.ComSpeed;
    ComType = 0;
    RefreshLinkSettings();
    return true;
}

}  // namespace mivora
