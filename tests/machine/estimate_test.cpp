// The machining-time estimate against the cycle run on the simulated unit with a virtual
// clock: the same program, the same settings, the unit's own time at the end.
#include "machine/estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "config/extra_settings.h"
#include "core/machine_state.h"
#include "cycle_sim.h"
#include "machine/estimate_worker.h"
#include "machine/measurement.h"
#include "machine/measurement_dialog_model.h"
#include "remaining_trace.h"
#include "support/tool_change_settings.h"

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

// Short segments of a 3-D surface, back and forth; `size` rows of each kind of work.
TGcodeData Finishing(int size)
{
    return Build([size](auto& p) {
        p.push_back(F(25));
        p.push_back(G0(40, 40, -10));
        for (int row = 0; row < 2 * size; ++row) {
            for (int k = 0; k <= 120; ++k) {
                const float x = 40 + (row % 2 ? 120 - k : k) * 0.25f;
                p.push_back(G1(x, 40 + row * 0.5f, -12 - 2 * std::sin(x / 3.0f)));
            }
        }
        p.push_back(G0(40, 40, -5));
    });
}

// Long engraved lines with rapids between them.
TGcodeData Engraving(int size)
{
    return Build([size](auto& p) {
        p.push_back(F(40));
        for (int k = 0; k < 3 * size; ++k) {
            p.push_back(G0(20, 30 + k * 8.0f, -10));
            p.push_back(G1Z(-12));
            p.push_back(G1(60, 30 + k * 8.0f, -12));
            p.push_back(G1(60, 34 + k * 8.0f, -12));
            p.push_back(G0(60, 34 + k * 8.0f, -10));
        }
    });
}

TGcodeData Arcs(int size)
{
    return Build([size](auto& p) {
        p.push_back(F(25));
        p.push_back(G0(60, 60, -10));
        p.push_back(G1Z(-12));
        for (int k = 0; k < 2 * size; ++k) {
            p.push_back(Arc(true, {70, 60, -12}, {65, 60, -12}));
            p.push_back(Arc(true, {60, 60, -12}, {65, 60, -12}));
        }
        p.push_back(G1(60, 70, -12));
        p.push_back(Arc(false, {70, 70, -12}, {65, 70, -12}));
        p.push_back(G0(70, 70, -10));
    });
}

TGcodeData Drilling(int size)
{
    return Build([size](auto& p) {
        p.push_back(F(6));
        for (int k = 0; k < 4 * size; ++k) {
            p.push_back(G0(30 + k * 6.0f, 50, -10));
            p.push_back(G1Z(-18));
            p.push_back(G0(30 + k * 6.0f, 50, -10));
        }
    });
}

TGcodeData SeveralTools(int size)
{
    return Build([size](auto& p) {
        p.push_back(T(1));
        p.push_back(F(20));
        for (int k = 0; k < size; ++k) {
            p.push_back(G0(30, 30, -10));
            p.push_back(G1(60, 30, -11));
        }
        p.push_back(T(2));
        for (int k = 0; k < size; ++k) {
            p.push_back(G0(60, 50, -10));
            p.push_back(G1(30, 50, -11));
        }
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
        RGlob.ErrSleep = 0;  // a busy unit is asked again at once: its time moves by the request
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
    const TGcodeData program = SeveralTools(1);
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

// A tool change measured on the fixed sensor: the estimate makes the measurement's own
// moves, with the contact where the last tool met the sensor.
TEST_F(EstimateTest, AMeasuredToolChangeTakesTheMeasurementsOwnMoves)
{
    UseFixedSensorAndToolPlaces(true);
    RGlob.PevnySens.Start = {50, 40, 0};
    RGlob.Vymena.ProvedenoPrvniMereni = true;  // a tool as long as the next ones, measured before
    RGlob.Vymena.PrvniMereni = sim::UnitOptions{}.sensorSurfaceZ;
    Vreteno.StartDwell = Vreteno.StopDwell = 0;
    ConnectVirtual();
    TSenzorDialog sensor(bridge_);
    bridge_.AnswerTo("ShowSensorDialog", [&](const UiCall& call) {
        sensor.SenzorSelect(std::stoi(call.Args.at(0)));
        sensor.FormShow();
        return 0;
    });
    const TGcodeData program = SeveralTools(1);
    const auto [run, estimate] = RunAndEstimate(program);
    ASSERT_EQ(LogLines("Sys:Mea2 OK (").size(), 2u);
    // The pauses at the contact wait on the station's clock, which the unit's does not see;
    // the measurement's own exchanges with the unit (some 0.1 s each) are not estimated.
    const double pauses = 2 * 2 * MeasurementMoves{}.settleMs / 1000.0;
    std::printf("two measured tool changes: run %.3f s, estimate %.3f s (pauses %.1f s)\n", run, estimate, pauses);
    EXPECT_NEAR(estimate - pauses, run, 0.03 * run);
    RGlob.PevnySens.AutoMea = false;
    EXPECT_GT(estimate - EstimateProgram(program, CaptureEstimateSetup()).total, 0.3 * run);  // not lost in the noise
}

// A chord tolerance of 0 (or a radius far beyond any machine) makes an arc countless
// chords: the estimate walks it in a bounded number of steps instead of for hours.
TEST_F(EstimateTest, AnArcOfCountlessChordsIsWalkedInBoundedSteps)
{
    const TGcodeData program = Build([](auto& p) {
        p.push_back(F(25));
        p.push_back(G0(60, 60, -10));
        p.push_back(G1Z(-12));
        p.push_back(Arc(true, {70, 60, -12}, {65, 60, -12}));
        p.push_back(G0(70, 60, -10));
    });
    const ProgramEstimate usual = EstimateProgram(program, CaptureEstimateSetup());
    OsOut = 0;
    const ProgramEstimate countless = EstimateProgram(program, CaptureEstimateSetup());
    ASSERT_EQ(countless.recordEnd.size(), program.size());
    EXPECT_TRUE(std::isfinite(countless.total));
    EXPECT_GT(countless.recordEnd[3] - countless.recordEnd[2], 0.5 * (usual.recordEnd[3] - usual.recordEnd[2]));
}

// Where the machine stands after a record, the time left is the estimate of the records
// left at the override in force (as a fresh estimate of them says); between two such
// points it counts down with the clock. A machine slower than estimated stretches the
// rest, within bounds; a pause of the operator does not.
TEST_F(EstimateTest, TheRemainingTimeFollowsTheFeedOverrideAndThePace)
{
    ConnectVirtual();
    const TGcodeData program = Engraving(4);
    const auto estimate = std::make_shared<const ProgramEstimate>(
        EstimateProgram(program, CaptureEstimateSetup(), CaptureOverrideSetups()));
    const size_t n = program.size();
    std::vector<size_t> standstills;
    for (size_t k = 1; k < n; ++k)
        if (estimate->atRest[k - 1])
            standstills.push_back(k);
    ASSERT_GE(standstills.size(), 6u);

    RemainingTime remaining(estimate, 0);
    EXPECT_NEAR(remaining.Left(0), estimate->total, 1e-9);
    const int overrides[] = {100, 180, 180, 60, 60, 60};
    double t = 0;
    for (size_t p = 0; p < 6; ++p) {
        const size_t done = standstills[p];
        t += 1;
        remaining.Progress(done, t, overrides[p]);
        TGcodeData rest;
        rest.Allocate(n - done + 1);
        rest.Append(program[0], "");  // the feed
        for (size_t k = done; k < n; ++k)
            rest.Append(program[k], "");
        const double truth = EstimateProgram(rest, CaptureEstimateSetup(overrides[p] / 100.0)).total;
        EXPECT_NEAR(remaining.Left(t), truth, 0.03 * truth) << "after " << done << " records at " << overrides[p];
    }

    // The machine's pace, from the stretches between standstills.
    const auto runAt = [&](double pace, size_t pausedStretch) {
        RemainingTime r(estimate, 0);
        double now = 0;
        size_t from = 0;
        for (size_t done : standstills) {
            now += (estimate->recordEnd[done - 1] - (from ? estimate->recordEnd[from - 1] : 0)) *
                   (done == pausedStretch ? 10 : pace);
            r.Progress(done, now, 100);
            from = done;
        }
        return r.Left(now) / r.Rest(from, 100);
    };
    EXPECT_NEAR(runAt(1.1, 0), 1.1, 1e-6);
    EXPECT_NEAR(runAt(1.6, 0), 1.25, 1e-6);              // within bounds
    EXPECT_NEAR(runAt(1.0, standstills[2]), 1.0, 1e-6);  // a pause is no pace
}

// A newer estimate cancels the one still running and joins its thread before it starts.
TEST(EstimateWorkerTest, ANewerStartCancelsAndJoinsTheOlderJob)
{
    EstimateWorker worker;
    std::atomic<bool> started{false}, ended{false};
    worker.Start([&](const std::atomic<bool>& cancel) {
        started = true;
        while (!cancel)
            std::this_thread::yield();
        ended = true;
        return ProgramEstimate{};
    });
    while (!started)
        std::this_thread::yield();
    ProgramEstimate fresh;
    fresh.total = 42;
    worker.Start([&](const std::atomic<bool>&) { return fresh; });
    EXPECT_TRUE(ended);  // cancelled and joined, not let go
    const auto result = worker.Wait();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->total, 42);
}

struct Character {
    const char* name;
    TGcodeData (*program)(int size);
};

class EstimateAccuracyTest : public EstimateTest, public ::testing::WithParamInterface<Character> {
protected:
    static constexpr int kLongRun = 2;           // program size of a run long enough to see the override in
    static constexpr double kFloorSeconds = 10;  // the last 10 s of a run are held to 0.2 s
};

// Acceleration low and high, packets on and off.
TEST_P(EstimateAccuracyTest, TheEstimateKeepsToTheSimulatedRunWithin2Percent)
{
    Vreteno.StartDwell = Vreteno.StopDwell = 0;
    const TGcodeData program = GetParam().program(1);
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

// On the instant clock the unit runs only while the station waits for it, as it would at
// real time with a station that keeps up: the same table within 2 %, without the virtual
// clock's time per request.
TEST_P(EstimateAccuracyTest, TheEstimateKeepsToTheRunOnTheInstantClockWithin2Percent)
{
    Vreteno.StartDwell = Vreteno.StopDwell = 0;
    const TGcodeData program = GetParam().program(1);
    for (const bool packets : {true, false}) {
        PackEn = packets;
        RGlob.ErrSleep = 0;
        Connect([](sim::UnitOptions& o) { o.clock = sim::ClockMode::Instant; });
        RGlob.TabLayer[1].Use = RGlob.TabLayer[2].Use = true;
        const auto [run, estimate] = RunAndEstimate(program);
        const double error = (estimate - run) / run;
        std::printf("%-14s instant packets %-3s run %8.3f s estimate %8.3f s error %+6.2f%%\n", GetParam().name,
                    packets ? "on" : "off", run, estimate, error * 100);
        EXPECT_LT(std::fabs(error), 0.02) << "packets " << packets;
    }
}

// The feed override raised to 130 % after a fifth of the run and to 160 % at its middle.
// The time left the station shows, sampled on the unit's clock, against the time the run
// then still took with the override left as it was: three runs, with none, the first and
// both changes, each judged from its last change on.
TEST_P(EstimateAccuracyTest, TheRemainingTimeHoldsWithin2PercentThroughTwoOverrideChanges)
{
    Vreteno.StartDwell = Vreteno.StopDwell = 0;
    ZmenaPosuvu = 30;
    VMax = {100, 100, 100};  // room for the raised feed
    Akcelerace = 200;
    const TGcodeData program = GetParam().program(kLongRun);
    const std::vector<OverrideKey> keys = {{0.2, true}, {0.5, true}};
    double worst = 0;
    for (size_t changes = 0; changes <= keys.size(); ++changes) {
        ConnectVirtual();
        AnswerToolChanges(true);
        const double estimate = EstimateProgram(program, CaptureEstimateSetup()).total;
        const RemainingTrace trace = TraceRemainingTime(*unit_, estimate, {keys.begin(), keys.begin() + changes},
                                                        [&] { return Start(program); });
        ASSERT_GT(trace.samples.size(), 20u);
        worst = std::max(worst, trace.WorstError(kFloorSeconds));
    }
    std::printf("%-14s worst error of the time left %5.2f%%\n", GetParam().name, worst * 100);
    EXPECT_LT(worst, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Programs, EstimateAccuracyTest,

                         ::testing::Values(Character{"finishing", Finishing}, Character{"engraving", Engraving},
                                           Character{"arcs", Arcs}, Character{"drilling", Drilling},
                                           Character{"two_tools", SeveralTools}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mivora::test
