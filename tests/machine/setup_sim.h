#pragma once
// The fixture of the set-up tests: a temporary program folder, the station's default
// configuration, and the simulated unit on a pseudo-terminal at COM1, connected as the
// station connects. Simulated time runs many times faster than the wall clock.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/recording_bridge.h"
#include "support/sim_port_test.h"

namespace mivora::test {

class SetupSimTest : public SimPortTest {
protected:
    void SetUp() override;

    // Starts the unit with the station's defaults for the machine (travel, steps per mm,
    // reference switches) and connects. `adjust` changes the options first.
    void Connect(const std::function<void(sim::UnitOptions&)>& adjust = {});

    // Runs `tick` every few milliseconds until `done` holds; false after `limit`.
    static bool TickUntil(const std::function<void()>& tick, const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(20));

    // True machine position of the simulator compared with the station's counter reading:
    // each axis within one step.
    void ExpectCountersMatchTruePosition();

    // The commands the unit executed (address + text), in order, without ">" requests.
    std::vector<std::string> Executed() const { return ExecutedCommands(*unit_); }

    RecordingBridge bridge_;
};

}  // namespace mivora::test
