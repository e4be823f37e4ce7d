// The simulated unit's clock against its time scale: the same cycle run on the instant
// clock and on scaled clocks must take the same simulated time, so that the machining
// time can be checked without waiting for it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/machine_state.h"
#include "cycle_sim.h"
#include "link/transport.h"

namespace mivora::test {
namespace {

// Short strokes of a surface, back and forth, then a rapid away: the unit's queue stays
// full while the station streams, and runs dry only where the cycle waits.
TGcodeData Strokes(int rows, int strokes, float step)
{
    std::vector<RGcodeLine> records = {F(25), G0(40, 40, -10)};
    for (int row = 0; row < rows; ++row)
        for (int k = 0; k <= strokes; ++k) {
            const float x = 40 + (row % 2 ? strokes - k : k) * step;
            records.push_back(G1(x, 40 + row * 0.5f, -12 - 2 * std::sin(x / 3.0f)));
        }
    records.push_back(G0(40, 40, -5));
    TGcodeData data;
    data.Allocate(records.size());
    for (const RGcodeLine& r : records)
        data.Append(r, "");
    return data;
}

// A stroke, a dwell of the program, a stroke: the unit stands while the station dwells.
TGcodeData StrokesAndDwell()
{
    const std::vector<RGcodeLine> records = {F(20), G1(50, 40, -12), Dwell(0.4), G1(60, 40, -12)};
    TGcodeData data;
    data.Allocate(records.size());
    for (const RGcodeLine& r : records)
        data.Append(r, "");
    return data;
}

class SimClockTest : public CycleSimTest {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        // The station's own waits are wall-clock time, which a scaled clock stretches: no
        // dwells, and a busy unit asked again at once.
        Vreteno.StartDwell = Vreteno.StopDwell = 0;
        RGlob.ErrSleep = 0;
        LinkTiming timing;
        timing.packetErrorPause = 0;
        SetLinkTiming(timing);
    }

    struct Run {
        double seconds = 0;
        size_t vectors = 0;
    };

    // The unit's own time from the cycle's start to its end.
    Run RunOn(const std::function<void(sim::UnitOptions&)>& clock, const TGcodeData& program)
    {
        Connect(clock);
        const double start = unit_->NowMs();
        CycleSimTest::Run(program);
        return {(unit_->NowMs() - start) / 1000, MovingVectors().size()};
    }
};

const auto kInstant = [](sim::UnitOptions& o) { o.clock = sim::ClockMode::Instant; };

std::function<void(sim::UnitOptions&)> Scaled(double scale)
{
    return [scale](sim::UnitOptions& o) {
        o.clock = sim::ClockMode::Scaled;
        o.timeScale = scale;
    };
}

// Within one tick of the unit per vector moved; packets on and off.
TEST_F(SimClockTest, ARunTakesTheSameSimulatedTimeOnTheInstantClockAsScaled)
{
    struct Row {
        const char* name;
        std::function<void(sim::UnitOptions&)> clock;
        TGcodeData program;
        double slack = 0;  // s: the station's own polls end a dwell within 10 ms of the wall clock
    };
    // A scaled clock also stretches the station's own time between two exchanges, which
    // the instant clock leaves out: at 20 times real time on a busy machine that is more
    // than a tick per vector where the cycle waits, so the fast row runs at 5.
    const std::vector<Row> rows = {{"scale 5", Scaled(5), Strokes(2, 120, 1.0f)},
                                   {"real time", Scaled(1), Strokes(1, 40, 0.25f)},
                                   {"dwell", Scaled(1), StrokesAndDwell(), 0.02}};
    for (const bool packets : {true, false})
        for (const Row& row : rows) {
            PackEn = packets;
            const Run scaled = RunOn(row.clock, row.program);
            const Run instant = RunOn(kInstant, row.program);
            std::printf("%-9s packets %-3s: %zu vectors, scaled %.3f s, instant %.3f s\n", row.name,
                        packets ? "on" : "off", scaled.vectors, scaled.seconds, instant.seconds);
            ASSERT_EQ(instant.vectors, scaled.vectors);
            EXPECT_NEAR(instant.seconds, scaled.seconds, 0.001 * scaled.vectors + row.slack)
                << row.name << ", packets " << packets;
        }
}

}  // namespace
}  // namespace mivora::test
