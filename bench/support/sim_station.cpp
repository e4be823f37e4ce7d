/*
 * Prepares a simulated station in two stages. The constructor resets the global state, applies the
 * caller's settings and starts the unit and its server, but opens no link. The caller then picks
 * ConnectForCycle for a full connection or OpenLink for the bare port. A failure prints a message
 * and ends the process, so callers have no error to check.
 */
#include "support/sim_station.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "config/default_config.h"
#include "core/com_ports.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/connection.h"
#include "link/serial_port.h"
#include "link/transport.h"

namespace mivora::bench {

namespace {

[[noreturn]] void NoUnit(const sim::PtyServer& server)
{
    std::fprintf(stderr, "no simulated unit: %s\n", server.Error().c_str());
    std::exit(1);
}

}  // namespace

double ThreadCpuSeconds()
{
    // Counts only the time this thread was running, so sleeping and waiting add nothing.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

RGcodeLine Line(int32_t ctype, int32_t code, Osy xyz)
{
    RGcodeLine r;
    r.CType = ctype;
    r.Code = code;
    r.XYZ = xyz;
    return r;
}

SimStation::SimStation(sim::UnitOptions options, const std::function<void()>& tune)
{
    char pattern[] = "/tmp/mivora-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    dir_ = pattern;
    ResetMachineState();
    TLog::Reset();
    InitDefaultCfg();
    SetProgramDir(dir_.string());
    SetIpIdKpx("00000000");
    // Runs after the defaults, which would overwrite it, and before the unit starts.
    if (tune)
        tune();
    options.counterAtPosition = true;
    options.start = {60, 60, 0};
    unit_ = std::make_unique<sim::Unit>(options);
    server_ = std::make_unique<sim::PtyServer>(*unit_, sim::PtyServerOptions{ComLinkPath(dir_.string(), 1), 0});
    ComPort = 1;
    RefreshLinkSettings();
    if (!server_->Ok())
        NoUnit(*server_);
}

SimStation::~SimStation()
{
    // The port closes before the server behind it stops, and the folder with the port's link goes
    // last.
    ComClose();
    LinkReady = false;
    server_->Stop();
    std::filesystem::remove_all(dir_);
}

void SimStation::ConnectForCycle()
{
    if (!KpxConnect(false))
        NoUnit(*server_);
    UpdateDerivedMotion();
    OsyInt counts;
    ReadMachinePosition(counts);
    CountPos = LastAbs = NewAbs = OldAbs = counts;
    Vreteno.LastDir = 5;
    RGlob.Vymena.ParkAfterCyyle = false;
    RStatus.DataStatus = 2;
    RStatus.MinMaxStatus = 2;
}

void SimStation::OpenLink()
{
    if (!ComOpen(1, 4, 'n', 8, 1, false))
        NoUnit(*server_);
    // KpxConnect is not called on this path, so the flag is set by hand.
    LinkReady = true;
}

}  // namespace mivora::bench
