// The machining-time estimate against the cycle run on the simulated unit with a virtual
// clock: the same program, the same settings, the unit's own time at the end.
#include "machine/estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "config/extra_settings.h"
#include "core/machine_state.h"
#include "cycle_sim.h"

namespace mivora::test {
namespace {

TGcodeData Build(const std::function<void(std::vector<RGcodeLine>&)>& fill)
{
    std::vector<RGcodeLine> records;
    fill(records);
    TGcodeData data;
    data.Allocate(records.size());
    for (const RGcodeLine& r : records)
        data.Append(r, "");
    return data;
}

// Short segments of a 3-D surface, back and forth.
TGcodeData Finishing()
{
    return Build([](auto& p) {
        p.push_back(F(25));
        p.push_back(G0(40, 40, -10));
        for (int row = 0; row < 2; ++row) {
            for (int k = 0; k <= 120; ++k) {
                const float x = 40 + (row % 2 ? 120 - k : k) * 0.25f;
                p.push_back(G1(x, 40 + row * 0.5f, -12 - 2 * std::sin(x / 3.0f)));
            }
        }
        p.push_back(G0(40, 40, -5));
    });
}

// Long engraved lines with rapids between them.
TGcodeData Engraving()
{
    return Build([](auto& p) {
        p.push_back(F(40));
        for (int k = 0; k < 3; ++k) {
            p.push_back(G0(20, 30 + k * 8.0f, -10));
            p.push_back(G1Z(-12));
            p.push_back(G1(60, 30 + k * 8.0f, -12));
            p.push_back(G1(60, 34 + k * 8.0f, -12));
            p.push_back(G0(60, 34 + k * 8.0f, -10));
        }
    });
}

TGcodeData Arcs()
{
    return Build([](auto& p) {
        p.push_back(F(25));
        p.push_back(G0(60, 60, -10));
        p.push_back(G1Z(-12));
        for (int k = 0; k < 2; ++k) {
            p.push_back(Arc(true, {70, 60, -12}, {65, 60, -12}));
            p.push_back(Arc(true, {60, 60, -12}, {65, 60, -12}));
        }
        p.push_back(G1(60, 70, -12));
        p.push_back(Arc(false, {70, 70, -12}, {65, 70, -12}));
        p.push_back(G0(70, 70, -10));
    });
}

TGcodeData Drilling()
{
    return Build([](auto& p) {
        p.push_back(F(8));
        for (int k = 0; k < 5; ++k) {
            p.push_back(G0(30 + k * 6.0f, 50, -10));
            p.push_back(G1Z(-14));
            p.push_back(G0(30 + k * 6.0f, 50, -10));
        }
    });
}

TGcodeData SeveralTools()
{
    return Build([](auto& p) {
        p.push_back(T(1));
        p.push_back(F(20));
        p.push_back(G0(30, 30, -10));
        p.push_back(G1(60, 30, -11));
        p.push_back(T(2));
        p.push_back(G0(60, 50, -10));
        p.push_back(G1(30, 50, -11));
        p.push_back(G0(30, 50, -10));
    });
}

class EstimateTest : public CycleSimTest {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        ToolChangeTime = 0;  // the operator answers at once here
    }
    // The unit on a virtual clock that moves on by a little with every request, so that
    // the station's waits cost what they cost on a fast link.
    void ConnectVirtual()
    {
        Connect([](sim::UnitOptions& o) {
            o.clock = sim::ClockMode::Virtual;
            o.virtualMsPerRequest = 1;
        });
        RGlob.TabLayer[1].Use = RGlob.TabLayer[2].Use = true;
    }

    // The unit's time for the run, s, and the estimate made from the same state.
    std::pair<double, double> RunAndEstimate(const TGcodeData& program)
    {
        const ProgramEstimate e = EstimateProgram(program, CaptureEstimateSetup());
        const double start = unit_->NowMs();
        AnswerToolChanges(true);
        Run(program);
        return {(unit_->NowMs() - start) / 1000, e.total};
    }
};

struct Character {
    const char* name;
    TGcodeData (*program)();
};

class EstimateAccuracyTest : public EstimateTest, public ::testing::WithParamInterface<Character> {};

// Acceleration low and high, packets on and off.
TEST_P(EstimateAccuracyTest, TheEstimateKeepsToTheSimulatedRunWithin2Percent)
{
    Vreteno.StartDwell = Vreteno.StopDwell = 0;
    const TGcodeData program = GetParam().program();
    for (const double accel : {20.0, 1000.0})
        for (const bool packets : {true, false}) {
            Akcelerace = accel;
            PackEn = packets;
            ConnectVirtual();
            const auto [run, estimate] = RunAndEstimate(program);
            const double error = (estimate - run) / run;
            std::printf("%-14s accel %6.0f packets %-3s run %8.3f s estimate %8.3f s error %+6.2f%%\n", GetParam().name,
                        accel, packets ? "on" : "off", run, estimate, error * 100);
            EXPECT_LT(std::fabs(error), 0.02) << "accel " << accel << " packets " << packets;
        }
}

INSTANTIATE_TEST_SUITE_P(Programs, EstimateAccuracyTest,
                         ::testing::Values(Character{"finishing", Finishing}, Character{"engraving", Engraving},
                                           Character{"arcs", Arcs}, Character{"drilling", Drilling},
                                           Character{"two_tools", SeveralTools}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mivora::test
