// The speed profile shared by the simulated unit and the time estimate: the estimate's
// stride through a path takes exactly as long as the unit's tick-by-tick motion.
#include "core/speed_profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "sim/interpolator.h"
#include "sim/interrupt_registers.h"
#include "sim/machine_body.h"

namespace mivora {
namespace {

// The simulated interpolator's time for the path, in ticks.
int64_t SimulatedTicks(const std::vector<ProfileVector>& path, const ProfileUnit& unit)
{
    sim::UnitOptions options;
    options.limits = {1e9, 1e9, -1e9};
    options.start = {5e8, 5e8, -5e8};
    sim::MachineBody body(options);
    sim::InterruptRegisters intr;
    sim::Interpolator ip(body, intr, unit.maxStepRate, path.size() + 1);
    ip.accel = static_cast<int>(unit.accel / 1000);
    ip.overridePct = unit.overridePct;
    ip.delayMs = unit.delayMs;
    for (const ProfileVector& v : path) {
        ip.speed = v.speed;
        ip.braking = v.braking;
        ip.pathMode = v.pathMode;
        // A vector along X, with Y making up the path ratio.
        const auto x = static_cast<int64_t>(v.length);
        const auto y = static_cast<int64_t>(std::llround(v.length * std::sqrt(1 / (v.pathRatio * v.pathRatio) - 1)));
        ip.Enqueue({x, y, 0}, v.continuous);
    }
    EXPECT_TRUE(ip.RunUntilRest(int64_t{1} << 40));
    return ip.NowUs() / 1000;
}

TEST(SpeedProfile, ThePathTakesAsLongAsOnTheSimulatedUnit)
{
    const ProfileVector longLine{20000, 1, false, 4000, true, 0};
    const ProfileVector shortChord{37, 1, true, 3000, true, 800};
    const ProfileVector diagonal{5000, 1 / std::sqrt(2.0), true, 6000, true, 2000};
    const ProfileVector rapid{40000, 1, false, 10000, false, 100};
    std::vector<ProfileVector> chords(200, shortChord);
    chords.front().continuous = false;
    const struct {
        const char* name;
        std::vector<ProfileVector> path;
    } paths[] = {
        {"one line", {longLine}},
        {"lines and a rapid", {longLine, diagonal, rapid, longLine}},
        {"short chords", chords},
        {"a step", {{1, 1, false, 1000, true, 0}}},
    };
    for (const auto& p : paths)
        for (const double accel : {1000.0, 30000.0, 400000.0})
            for (const int overridePct : {50, 100, 180})
                for (const int delayMs : {0, 5}) {
                    const ProfileUnit unit{accel, overridePct, 100000, delayMs};
                    EXPECT_EQ(RunPath(p.path, unit), SimulatedTicks(p.path, unit))
                        << p.name << " accel " << accel << " override " << overridePct << " delay " << delayMs;
                }
}

TEST(SpeedProfile, JunctionsNeverExceedEitherCruiseAndEveryVectorArrives)
{
    EXPECT_EQ(JunctionRate(5000, 3000, 4000), 3000);
    EXPECT_EQ(JunctionRate(5000, 4000, 3000), 3000);
    EXPECT_EQ(JunctionRate(100, 4000, 3000), 100);
    EXPECT_EQ(CruiseRate(1000, true, 0.5, 100, 100000), 500);
    EXPECT_EQ(CruiseRate(1000, false, 0.5, 200, 100000), 2000);
    EXPECT_EQ(CruiseRate(90000, false, 1, 200, 100000), 100000);
    EXPECT_EQ(CruiseRate(0, false, 1, 100, 100000), 1);
    // A vector whose braking curve would approach its end for ever still arrives.
    const VectorRun run = RunVector(3, 0, 1, 0, 1);
    EXPECT_GT(run.ticks, 0);
    EXPECT_EQ(DelayTicks(5), 5);
    EXPECT_EQ(DelayTicks(0), 0);
}

}  // namespace
}  // namespace mivora
