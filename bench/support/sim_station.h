#pragma once
// What the link and cycle benchmarks share: a station in a fresh temporary folder with
// the simulated unit behind a pseudo-terminal at COM 1, and the processor clock of the
// calling thread.
#include <filesystem>
#include <functional>
#include <memory>

#include "core/machine_types.h"
#include "nc/gcode_line.h"
#include "sim/pty_server.h"
#include "sim/unit.h"

namespace mivora::bench {

double ThreadCpuSeconds();

RGcodeLine Line(int32_t ctype, int32_t code, Osy xyz);

class SimStation {
public:
    // The default configuration with `tune` applied, then the unit started (its counter
    // at its position, the machine at 60, 60, 0 unless `options` say otherwise).
    explicit SimStation(sim::UnitOptions options, const std::function<void()>& tune = {});
    ~SimStation();
    SimStation(const SimStation&) = delete;
    SimStation& operator=(const SimStation&) = delete;

    // Connects as the station does and makes it ready for a cycle: the position read,
    // the machine referenced, the program checked. Exits the process when it cannot.
    void ConnectForCycle();
    // Opens the port without identifying the unit and marks the link ready. Exits the
    // process when it cannot.
    void OpenLink();

    sim::Unit& Unit() { return *unit_; }
    sim::PtyServer& Server() { return *server_; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<sim::Unit> unit_;
    std::unique_ptr<sim::PtyServer> server_;
};

}  // namespace mivora::bench
