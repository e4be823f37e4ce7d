// A feed override above 100 % makes the unit run faster than the speed value sent: the
// machine's limits hold for the speed it runs. Rapids run at 100 %, the tool change's too.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "core/machine_state.h"
#include "core/recording_bridge.h"
#include "cycle_sim.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"
#include "machine/motion_layer.h"

namespace mivora::test {
namespace {

class OverrideLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMachineState();
        settings->KrNaMm = {200, 200, 400};
        settings->MinKrNaMm = 200;
        settings->VMax = {50, 50, 25};  // 10000 steps/s on every axis
        settings->Rychloposuv = 50;
        m.TH_MulPosuv = 1;
        settings->MaxPulsu = 100000;
    }
    RecordingBridge bridge;
    std::shared_ptr<MotionSettings> settings = std::make_shared<MotionSettings>();
    MotionLayer m{bridge, settings};
};

// V times the override stays within each axis's limit; below 100 % and for rapids the
// value is what it always was.
TEST_F(OverrideLimits, AxisLimitsHoldForTheOverriddenSpeed)
{
    struct Case {
        double mul;
        OsyInt to;
        double speed;
        bool rapid;
        int32_t v;
        const char* why;
    } const cases[] = {
        {2.0, {0, 0, 1000}, 20, false, 5000, "Z at 20 mm/s doubled would run 40 of its 25 mm/s"},
        {1.5, {1000, 0, 0}, 40, false, 6667, "X at 40 mm/s and 150 % would run 60 of its 50 mm/s"},
        {2.0, {1000, 500, 0}, 40, false, 5000, "X dominates and holds its limit; Y follows"},
        {2.0, {0, 1000, 1000}, 30, false, 5000, "Y and Z each at their limit"},
        {2.0, {1000, 0, 0}, 10, false, 2000, "within the limits: unchanged"},
        {0.5, {1000, 0, 0}, 80, false, 10000, "below 100 %: the limit as before"},
        {2.0, {0, 0, 1000}, 50, true, 10000, "a rapid runs at 100 %"},
    };
    for (const Case& c : cases) {
        m.TH_MulPosuv = c.mul;
        const int32_t v = m.RychlostV({0, 0, 0}, c.to, c.speed, c.rapid);
        EXPECT_EQ(v, c.v) << c.why;
    }
}

// A new F while the override stands above 100 % is lowered so that the unit's speed stays
// within the machine's; so is the feed an override step leaves.
TEST_F(OverrideLimits, FeedTimesOverrideStaysWithinTheMachine)
{
    struct Case {
        double mul;
        int32_t maxPulsu;
        double in, out;
        bool changed;
    } const cases[] = {
        {2.0, 100000, 40, 25, true},   // 50 mm/s, the fastest axis
        {2.0, 100000, 20, 20, false},  // runs at 40: within
        {2.0, 8000, 15, 10, true},     // 8000 steps/s on Z's 400 steps/mm
        {0.5, 100000, 80, 50, true},   // below 100 %: the feed itself, as before
        {1.0, 100000, 50, 50, false},  // at the limit
    };
    for (const Case& c : cases) {
        m.TH_MulPosuv = c.mul;
        settings->MaxPulsu = c.maxPulsu;
        double f = c.in;
        EXPECT_EQ(m.OmezPosuv(f), c.changed) << c.in << " at " << c.mul;
        EXPECT_DOUBLE_EQ(f, c.out) << c.in << " at " << c.mul;
    }

    // F40 given at 200 % runs at 50 mm/s; a step down keeps the feed within too.
    m.TH_RychloposuvAktivni = true;  // nothing is sent
    settings->MaxPulsu = 100000;
    m.TH_MulPosuv = 2.0;
    settings->ZmenaPosuvu = 10;
    m.TH_OrigPosuv = 40;
    m.TH_Posuv = 40;
    m.OmezPosuv(m.TH_Posuv);
    m.PosuvMinus();
    EXPECT_NEAR(m.TH_MulPosuv, 1.9, 1e-9);
    EXPECT_LE(m.TH_Posuv * m.TH_MulPosuv, 50 + 1e-9);
}

class ToolChangeOverrideTest : public CycleSimTest {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        RGlob.RefBodGlob = {20, 20, -10};
        ZmenaPosuvu = 50;
    }
};

// The operator raised the feed override during a cut; the tool change that follows lifts
// and drives at 100 %, and the cut after it runs at the operator's override again.
TEST_F(ToolChangeOverrideTest, RapidsRunAtHundredPercentAndTheCutAfterAtTheOverride)
{
    Connect([](sim::UnitOptions& o) { o.start = {20, 20, -10}; });
    std::atomic<int> atPanel{0};
    bridge_.AnswerTo("VymenaMidStart", [&](const UiCall&) {
        atPanel = unit_->State().overridePercent;
        SbtnContClick();
        return 0;
    });
    ASSERT_TRUE(Start(Program({G0(0, 0, 0), F(10), G1(150, 0, 0), T(2), G1(160, 0, 0)})));
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > 30; }));
    SbtnFeedOvrPlusClick();
    ASSERT_TRUE(TickUntil({}, [] { return !Requests().Pending(OperatorRequest::FeedUp); }));
    WaitEnd();

    EXPECT_EQ(bridge_.Count("VymenaMidStart"), 1u);
    EXPECT_EQ(atPanel, 100);
    const auto xm = ExecutedStartingWith("0XM");
    ASSERT_FALSE(xm.empty());
    EXPECT_EQ(xm.back(), "0XM150");
    EXPECT_EQ(unit_->State().overridePercent, 150);
    ExpectAt({180, 20, -10});
}

}  // namespace
}  // namespace mivora::test
