/*
 * Brings up a complete station in its constructor and takes it down in its destructor. The
 * constructor resets the global machine state, starts the unit and its server, connects, and
 * copies the machine's position into the globals. Because that state is global, two stations at
 * once would overwrite each other.
 */
#pragma once
// A station connected to a simulated unit on a pseudo-terminal, for the benchmarks that run
// the cycle: default settings, a referenced machine standing at the unit's start.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "config/default_config.h"
#include "core/com_ports.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/connection.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "sim/pty_server.h"
#include "sim/unit.h"

namespace mivora::bench {

struct Station {
    std::filesystem::path dir;
    std::unique_ptr<sim::Unit> unit;
    // Declared after the unit it is built on, so it is destroyed first.
    std::unique_ptr<sim::PtyServer> server;

    explicit Station(sim::UnitOptions o)
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/mivora-bench-cycle-XXXXXX";
        dir = mkdtemp(pattern);
        ResetMachineState();
        TLog::Reset();
        InitDefaultCfg();
        SetProgramDir(dir.string());
        SetIpIdKpx("00000000");
        o.counterAtPosition = true;
        unit = std::make_unique<sim::Unit>(o);
        server = std::make_unique<sim::PtyServer>(*unit, sim::PtyServerOptions{ComLinkPath(dir.string(), 1), 0});
        // The same number as in the ComLinkPath call above, which ties the port to the simulated
        // unit.
        ComPort = 1;
        RefreshLinkSettings();
        if (!server->Ok() || !KpxConnect(false)) {
            std::fprintf(stderr, "no unit: %s\n", server->Error().c_str());
            std::exit(1);
        }
        UpdateDerivedMotion();
        OsyInt counts;
        ReadMachinePosition(counts);
        CountPos = LastAbs = NewAbs = OldAbs = counts;
        Vreteno.LastDir = 5;
        RGlob.Vymena.ParkAfterCyyle = false;
        RStatus.DataStatus = 2;
        RStatus.MinMaxStatus = 2;
    }
    ~Station()
    {
        // The port closes before its other end stops, and the folder goes last.
        ComClose();
        LinkReady = false;
        server->Stop();
        std::filesystem::remove_all(dir);
    }
};

}  // namespace mivora::bench
