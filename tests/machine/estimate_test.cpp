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
        p.push_back(F(6));
        for (int k = 0; k < 4; ++k) {
            p.push_back(G0(30 + k * 6.0f, 50, -10));
            p.push_back(G1Z(-18));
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

// The dwells the cycle makes (program dwells, the spindle's start and stop, coolant and air
// blow, the spindle stopped for a tool change) are the dwells the estimate counts.
TEST_F(EstimateTest, DwellsAreCountedAsTheCycleMakesThem)
{
    const TGcodeData program = Build([](auto& p) {
        p.push_back(S(1000));
        p.push_back(M(3));
        p.push_back(M(8));
        p.push_back(M(7));
        p.push_back(F(20));
        p.push_back(G0(30, 30, -10));
        for (int k = 0; k < 3; ++k) {
            p.push_back(G1Z(-12));
            p.push_back(Dwell(0.1 + k * 0.05));
            p.push_back(G0(30 + k * 3.0f, 30, -10));
        }
        p.push_back(M(3));  // running already: no second start dwell
        p.push_back(T(2));
        p.push_back(M(3));
        p.push_back(Dwell(0.2));
        p.push_back(M(5));
        p.push_back(M(5));  // stopped already
    });
    ConnectVirtual();
    const ProgramEstimate e = EstimateProgram(program, CaptureEstimateSetup());
    AnswerToolChanges(true);
    Run(program);
    double logged = 0;
    for (const std::string& line : LogLines("Sys:Dwell ("))
        logged += std::stod(line.substr(line.find('(') + 1));
    // 0.1 + 0.15 + 0.2 + 0.2, the spindle started twice and stopped twice, coolant, air blow.
    EXPECT_NEAR(logged, 0.65 + 2 * 0.05 + 2 * 0.02 + 0.02 + 0.02, 1e-9);
    EXPECT_NEAR(e.dwells, logged, 1e-9);
}

// Each tool change costs the operator's time of the setting, on the tool changed in.
TEST_F(EstimateTest, AToolChangeCountsTheOperatorsTime)
{
    const TGcodeData program = SeveralTools();
    RGlob.TabLayer[1].Use = RGlob.TabLayer[2].Use = true;
    ToolChangeTime = 0;
    const ProgramEstimate quick = EstimateProgram(program, CaptureEstimateSetup());
    ToolChangeTime = 45;
    const ProgramEstimate slow = EstimateProgram(program, CaptureEstimateSetup());
    EXPECT_NEAR(slow.total - quick.total, 2 * 45, 1e-9);
    EXPECT_NEAR(slow.toolSeconds[1] - quick.toolSeconds[1], 45, 1e-9);
    EXPECT_NEAR(slow.toolSeconds[2] - quick.toolSeconds[2], 45, 1e-9);
    EXPECT_NEAR(slow.toolChanges - quick.toolChanges, 90, 1e-9);
    // A tool the operator left out is neither changed nor run.
    RGlob.TabLayer[2].Use = false;
    const ProgramEstimate oneTool = EstimateProgram(program, CaptureEstimateSetup());
    EXPECT_EQ(oneTool.toolSeconds[2], 0);
    EXPECT_LT(oneTool.total, slow.total - 45);
}

// The feed override changed twice mid-run: the time left follows each change, as a fresh
// estimate of the records left at that override says, and the machine's own pace.
TEST_F(EstimateTest, TheRemainingTimeFollowsTheFeedOverride)
{
    const TGcodeData program = Engraving();
    const auto estimate = std::make_shared<const ProgramEstimate>(
        EstimateProgram(program, CaptureEstimateSetup(), CaptureEstimateSetup(2.0)));
    const size_t n = program.size();
    RemainingTime remaining(estimate, 0);
    EXPECT_NEAR(remaining.Update(0, 0, 100), estimate->total, 1e-9);
    const struct {
        size_t done;
        int overridePct;
    } points[] = {{6, 100}, {6, 180}, {11, 180}, {11, 60}, {16, 60}};
    for (const auto& p : points) {
        TGcodeData rest;
        rest.Allocate(n - p.done + 1);
        rest.Append(program[0], "");  // the feed
        for (size_t k = p.done; k < n; ++k)
            rest.Append(program[k], "");
        const double truth = EstimateProgram(rest, CaptureEstimateSetup(p.overridePct / 100.0)).total;
        const double left = remaining.Update(p.done, 0, p.overridePct);
        EXPECT_NEAR(left, truth, 0.03 * truth) << "after " << p.done << " records at " << p.overridePct << " %";
    }
    // A machine slower than the estimate so far: the rest is taken as slower too, within bounds.
    RemainingTime slow(estimate, 0);
    const double expected = slow.Update(0, 0, 100) - estimate->recordEnd[n - 2];
    EXPECT_NEAR(slow.Update(n - 1, 1.1 * estimate->recordEnd[n - 2], 100), expected * 1.1, 1e-6);
    RemainingTime paused(estimate, 0);
    EXPECT_NEAR(paused.Update(n - 1, 10 * estimate->recordEnd[n - 2], 100), expected * 1.25, 1e-6);
}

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
