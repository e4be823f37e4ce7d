#pragma once
// The fixture every suite that talks to a unit through the link builds on: a temporary
// program folder, the link and machine state reset, and the simulator (or no device at
// all) behind the pseudo-terminal a COM number of that folder resolves to.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/pty_server.h"
#include "sim/unit.h"

namespace mivora::test {

// Simulated motion runs this many times faster than the wall clock.
inline constexpr double kSimTimeScale = 40.0;

class SimPortTest : public ::testing::Test {
protected:
    // A fresh folder; the port closed, packets off, the machine state, the event log and
    // the message port back to their start. The program folder is left to the fixture.
    void SetUp() override;
    // The port closed, the link not ready, the unit stopped and the folder removed.
    void TearDown() override;

    std::string ComLink(int com) const;
    // Serves `options`' unit at COM `com`, answering at `baud` (0: any rate).
    sim::Unit& ServeSim(sim::UnitOptions options = {}, int com = 1, int baud = 0);
    // COM `com` set up in the ports folder but leading to no device: opening fails at once.
    void LinkToNothing(int com) const;

    std::filesystem::path dir_;
    std::unique_ptr<sim::Unit> unit_;
    std::unique_ptr<sim::PtyServer> server_;
};

// Unit options whose motion runs kSimTimeScale times faster than real time.
sim::UnitOptions ScaledUnit();
// Unit options for link tests: motion finishes before the next request.
sim::UnitOptions InstantUnit();

// Request time limits of `ms` and no pauses after an error or a position: a lost reply
// costs a few milliseconds.
void ShortTimeLimits(int ms);

// Event-log lines of this run (time stamps removed) that start with `prefix`.
std::vector<std::string> LogLines(const std::string& prefix = {});

// Commands (address + text) the simulator executed, in order, without ">" requests.
std::vector<std::string> ExecutedCommands(const sim::Unit& unit);

}  // namespace mivora::test
