/*
 * Resets the station's global state, then serves a simulated unit built from it and connects the
 * station to that unit. SetUp must run first, because Connect copies steps per mm, travel and
 * reference origin from the globals as they stand at the call. To vary them, a test changes the
 * globals before Connect, or the unit alone through `adjust`.
 */
#include "setup_sim.h"
#include "machine/machine_supervisor.h"

#include <thread>

#include "config/default_config.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/commands.h"
#include "link/connection.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "machine/measurement_state.h"
#include "machine/referencing_state.h"

namespace mivora::test {

namespace {
constexpr int kShortLimitMs = 100;
}  // namespace

void SetupSimTest::SetUp()
{
    SimPortTest::SetUp();
    ResetReferencingState();
    ResetMeasurementState();
    Supervisor().Reset();
    InitDefaultCfg();
    SetProgramDir(dir_.string());
    SetIpIdKpx("00000000");
    ShortTimeLimits(kShortLimitMs);
    RGlob.StatTimInterval = 5;
}

void SetupSimTest::Connect(const std::function<void(sim::UnitOptions&)>& adjust)
{
    sim::UnitOptions options = ScaledUnit();
    options.stepsPerMm = {KrNaMm.x, KrNaMm.y, KrNaMm.z};
    options.limits = {Limity.x, Limity.y, Limity.z};
    options.refAtOrigin = {RefOrig.x, RefOrig.y, RefOrig.z};
    // Applied last, so a test's values win over the ones copied above.
    if (adjust)
        adjust(options);
    ServeSim(options);
    ASSERT_TRUE(server_->Ok());
    ComPort = 1;
    RefreshLinkSettings();
    ASSERT_TRUE(KpxConnect(false));
    UpdateDerivedMotion();
    OsyInt counts;
    ASSERT_TRUE(ReadMachinePosition(counts));
    CountPos = counts;
    FyzickaPoloha = LiveFyzickaPoloha.Load();
    LastAbs = NewAbs = OldAbs = counts;
    // Drops the connection's own commands, so Executed() returns only what follows.
    unit_->ClearLog();
}

bool SetupSimTest::TickUntil(const std::function<void()>& tick, const std::function<bool()>& done,
                             std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // Tested before the deadline and the tick: a condition that already holds returns true without
    // a single tick.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (tick)
            tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void SetupSimTest::ExpectCountersMatchTruePosition()
{
    OsyInt counts;
    ASSERT_TRUE(ReadMachinePosition(counts));
    const sim::Axes truth = unit_->Position();
    const int32_t c[3] = {counts.x, counts.y, counts.z};
    const double k[3] = {KrNaMm.x, KrNaMm.y, KrNaMm.z};
    // Counts divided by steps per mm give mm; at 400 steps per mm the tolerance is 0.0025 mm.
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(c[a] / k[a], truth[a], 1.0 / k[a] + 1e-9) << "axis " << a;
}

}  // namespace mivora::test
