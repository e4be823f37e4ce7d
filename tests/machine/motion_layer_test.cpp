// The motion layer's own arithmetic on its settings and a thread's motion state: speed
// values, feed clamping, junction braking, the feed label, the rest of a dwell, the
// interrupt inputs, the parking target and the cycle indicators. No unit is connected: commands are refused.
#include <gtest/gtest.h>

#include <cmath>

#include "core/machine_state.h"
#include "core/recording_bridge.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"
#include "machine/motion_layer.h"
#include "machine/outputs.h"

namespace mivora {
namespace {

// Fixture with easily checked numbers: X and Y at 200 steps/mm and 50 mm/s, Z at 400 steps/mm and
// 25 mm/s, so each axis tops out at 10000 steps/s. The layer holds the same settings object as the
// fixture, and a test may change a setting after construction and expect the next call to use it.
class MotionLayerMath : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMachineState();
        settings->KrNaMm = {200, 200, 400};
        // Has to match the smallest value in KrNaMm, as nothing here derives it.
        settings->MinKrNaMm = 200;
        settings->VMax = {50, 50, 25};
        settings->Rychloposuv = 50;
        m.TH_MulPosuv = 1;
        settings->MaxPulsu = 100000;
        settings->VmaxSS = {2, 2, 2};
        settings->VelMaxChange = 10;
    }
    // Declaration order matters: m is constructed from bridge and settings, so both have to come
    // before it.
    RecordingBridge bridge;
    std::shared_ptr<MotionSettings> settings = std::make_shared<MotionSettings>();
    MotionLayer m{bridge, settings};
};

// The feed applies to the axis with the longest travel in steps, and that axis supplies the steps
// per mm and the speed cap. An X-Y rapid is also scaled so that the speed along the path, not
// along one axis, is the rapid speed: at 45 degrees 10000 / sqrt(2) = 7071.
TEST_F(MotionLayerMath, SpeedValueIsTheDominantAxisStepRate)
{
    struct Case {
        OsyInt to;
        double speed;
        bool rapid;
        int32_t v;
        const char* why;
    } cases[] = {
        {{0, 0, 0}, 10, false, 1000, "zero-length vector"},
        {{1000, 0, 0}, 10, false, 2000, "X at 10 mm/s and 200 steps/mm"},
        {{1000, 1000, 0}, 10, false, 2000, "X and Y tie: X dominates"},
        {{0, 1000, 1000}, 10, false, 2000, "Y and Z tie: Y dominates"},
        {{0, 0, 1000}, 10, false, 4000, "Z alone: its own steps per mm"},
        {{0, 0, 1000}, 40, false, 10000, "Z capped at its 25 mm/s"},
        {{1000, 0, 0}, 80, false, 10000, "X capped at 50 mm/s"},
        {{1000, 1000, 0}, 50, true, 7071, "45 degree rapid keeps the path at the rapid speed"},
        {{1000, 1000, 10}, 50, true, 10000, "a rapid that moves Z is not reduced"},
        {{1000, 0, 0}, 50, true, 10000, "a straight rapid is not reduced"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.RychlostV({0, 0, 0}, c.to, c.speed, c.rapid), c.v) << c.why;
}

// The limits apply to the rate after the override, but the returned value is the one before it, so
// a bound is divided by the override: 500 / 2 = 250 and 3000 / 2 = 1500.
TEST_F(MotionLayerMath, FeedSpeedValueStaysInsideTheUnitsRateAfterOverride)
{
    settings->MinPulsu = 500;
    m.TH_MulPosuv = 2.0;
    EXPECT_EQ(m.RychlostV({0, 0, 0}, {1000, 0, 0}, 1, false), 250);  // 200 * 2 < 500
    settings->MaxPulsu = 3000;
    EXPECT_EQ(m.RychlostV({0, 0, 0}, {1000, 0, 0}, 10, false), 1500);  // 2000 * 2 > 3000
    EXPECT_EQ(m.RychlostV({0, 0, 0}, {1000, 0, 0}, 10, true), 2000);   // rapids are not bounded
}

// OmezPosuv corrects its argument in place and returns whether it had to. The upper limit is the
// 50 mm/s of the fastest axes, not Z's 25, and a negative feed becomes 0.
TEST_F(MotionLayerMath, FeedIsClampedToTheMachine)
{
    struct Case {
        double in, out;
        bool changed;
    } cases[] = {{10, 10, false}, {80, 50, true}, {-1, 0, true}};
    for (const auto& c : cases) {
        double f = c.in;
        EXPECT_EQ(m.OmezPosuv(f), c.changed) << c.in;
        EXPECT_DOUBLE_EQ(f, c.out);
    }
    // The pulse limit now binds before the axis speeds, through the axis with the most steps per
    // mm: 8000 / 400 = 20 mm/s.
    settings->MaxPulsu = 8000;  // 20 mm/s on Z
    double f = 30;
    EXPECT_TRUE(m.OmezPosuv(f));
    EXPECT_DOUBLE_EQ(f, 20);
}

// Directions are scaled by the dominant axis, not to unit length, so a 45 degree leg has Y = 1
// rather than 0.707. The allowed speed step of the axis, in steps, is divided by that change.
TEST_F(MotionLayerMath, JunctionBrakingFollowsTheChangeOfDirection)
{
    m.TH_Run.LastAbs = {0, 0, 0};
    m.TH_Run.NewAbs = {1000, 0, 0};
    m.TH_NextAbs = {2000, 0, 0};
    EXPECT_EQ(m.BrzdnaProJunction(), 100000);  // straight on: no limit but the unit's
    m.TH_NextAbs = {2000, 1000, 0};            // 45 degrees: Y jumps from 0 to 1
    EXPECT_EQ(m.BrzdnaProJunction(), 400);     // 2 mm/s * 200 / 1
    m.TH_NextAbs = {1000, 0, 0};
    EXPECT_EQ(m.BrzdnaProJunction(), 0);  // no following leg: nothing to set
}

// The band is measured from the newly allowed value, with its edges included: 10 percent of 400 is
// 40, so 360 to 440 is left alone. Measured from the current value, 360 would already fall
// outside, since 40 is more than a tenth of it.
TEST_F(MotionLayerMath, BrakingIsResentOnlyOutsideTheHysteresisBand)
{
    m.TH_Run.LastAbs = {0, 0, 0};
    m.TH_Run.NewAbs = {1000, 0, 0};
    m.TH_NextAbs = {2000, 1000, 0};  // junction allows 400
    struct Case {
        int32_t current;
        int32_t after;
    } cases[] = {{400, 400}, {370, 370}, {440, 440}, {360, 360}, {350, 400}, {445, 400}, {100, 400}};
    for (const auto& c : cases) {
        m.TH_Run.BrzdnaRychlost = c.current;
        m.NastavBrzdnou();
        EXPECT_EQ(m.TH_Run.BrzdnaRychlost, c.after) << c.current;
    }
}

// The override is already multiplied in: 12.5 * 1.2 = 15 mm/s, and times 60 it is 900 mm/min. The
// per-minute number is padded to seven characters, so the leading blanks belong to the expected
// text.
TEST_F(MotionLayerMath, FeedLabelShowsFeedTimesOverride)
{
    m.TH_Posuv = 12.5;
    m.TH_MulPosuv = 1.2;
    m.zobrazPosuv();
    settings->FeedUnitmmpm = true;
    m.zobrazPosuv();
    auto calls = bridge.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Args, (std::vector<std::string>{"15.00 [mm/s]", "120 %"}));
    EXPECT_EQ(calls[1].Args, (std::vector<std::string>{"    900 [mm/min]", "120 %"}));
}

// A step adds or removes a fixed 0.5, it does not scale the current override. Eight steps lead
// from 1 to 5 and nine from there back to 0.5, so 30 presses run well into each bound.
TEST_F(MotionLayerMath, OverrideStepsStayWithinTheirBounds)
{
    m.TH_OrigPosuv = 10;
    settings->ZmenaPosuvu = 50;
    m.TH_RychloposuvAktivni = true;  // nothing is sent in rapid mode
    for (int i = 0; i < 30; ++i)
        m.PosuvPlus();
    EXPECT_NEAR(m.TH_MulPosuv, 5.0, 1e-9);  // 5 x 10 mm/s = the 50 mm/s of X
    for (int i = 0; i < 30; ++i)
        m.PosuvMinus();
    EXPECT_NEAR(m.TH_MulPosuv, 0.5, 1e-9);  // one more step would reach 0
}

// Times are in days, as the division of the seconds by 86400 shows. The rest is rounded, not
// rounded up, with ties to even: 3.0 - 1.4 = 1.6 gives 2, 0.4 gives 0 and 2.5 gives 2. Whole days
// in the difference are dropped, so a day and 1.4 s counts as 1.4 s.
TEST(RestOfDwell, WholeSecondsLeftOfTheStartDwell)
{
    const double day = 86400.0;
    const double on = 45000.0;
    struct Case {
        double dwell, elapsed;
        int32_t left;
    } cases[] = {{3.0, 1.4, 2}, {3.0, 0.2, 3}, {3.0, 3.5, 0}, {0.4, 0.0, 0}, {2.5, 0.0, 2}, {3.0, day + 1.4, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ZbytekProdlevy(c.dwell, on, on + c.elapsed / day), c.left) << c.dwell << " " << c.elapsed;
    // A start time of 0 stands for no start and leaves no dwell, whatever the clock says.
    EXPECT_EQ(ZbytekProdlevy(3.0, 0, on), 0);  // never switched on
}

// The arguments are the input word, the mask of armed inputs and the polarity word. An armed input
// interrupts when its bit equals its polarity bit; 0x0080 is input 7.
TEST(InterruptInputs, AnArmedInputAtItsPolarityInterrupts)
{
    EXPECT_TRUE(AktivniVstup(0x0000, 0x0080, 0x0000));   // NO input pressed (reads 0)
    EXPECT_FALSE(AktivniVstup(0x0080, 0x0080, 0x0000));  // released
    EXPECT_TRUE(AktivniVstup(0x0080, 0x0080, 0x0080));   // NC input opened
    EXPECT_FALSE(AktivniVstup(0x0000, 0x0000, 0x0000));  // not armed
}

// A key stop wins over whatever the input mask holds. Otherwise the highest set bit decides:
// 0x0281 holds inputs 9, 7 and 0, so 9 is named even though the stop input 7 is set too. Input 7
// is reported as the user only when the flag before its number is true.
TEST(InterruptInfo, NamesTheCause)
{
    IndexedArray<std::string, 0, 15> names;
    for (int i = 0; i <= 15; ++i)
        names[i] = "Intr" + std::to_string(i);
    EXPECT_EQ(PreruseniInfo(true, 0x0080, true, 7, names), "Uživatel (klav.)");
    EXPECT_EQ(PreruseniInfo(false, 0x0080, true, 7, names), "Uživatel (STOP)");
    EXPECT_EQ(PreruseniInfo(false, 0x0080, false, 7, names), "Intr7");
    EXPECT_EQ(PreruseniInfo(false, 0x0281, true, 7, names), "Intr9");  // the highest input
    EXPECT_EQ(PreruseniInfo(false, 0, false, 7, names), "");
}

// An axis that does not park keeps its present position in the target, here Y at 34. With no
// parking axis the target is the present position itself, so the machine counts as parked wherever
// it stands.
TEST_F(MotionLayerMath, ParkingMovesOnlyTheAxesThatPark)
{
    m.TH_Run.FyzickaPoloha = {12, 34, -5};
    settings->Parkovani = {1, 2, 0};
    settings->UsePark = {true, false, true};
    EXPECT_EQ(m.ParkovaciCil(), (Osy{1, 34, 0}));
    EXPECT_FALSE(m.VParkovaciPoloze());
    settings->UsePark = {false, false, false};
    EXPECT_EQ(m.ParkovaciCil(), m.TH_Run.FyzickaPoloha);
    EXPECT_TRUE(m.VParkovaciPoloze());
}

// The view remembers what was last reported, and a call returns only the differences from it. The
// second call therefore reports the two flags and the position, and the third, with nothing
// altered in between, reports none.
TEST(CycleIndicators, RedrawOnlyWhatChanged)
{
    // The status and the live position are global and there is no fixture here to reset them;
    // values left by another test would appear as changes in the first call.
    ResetMachineState();
    CycleIndicatorView view;
    auto first = CycleStateTimerTimer(view);
    EXPECT_EQ(first.changed, (std::array<bool, kIndCount>{}));
    EXPECT_FALSE(first.redrawPosition);
    RStatus.SpindleActive = true;
    RStatus.IntrActive = true;
    LiveFyzickaPoloha.Store({1, 2, 3});
    auto second = CycleStateTimerTimer(view);
    EXPECT_TRUE(second.changed[kIndSpindle] && second.on[kIndSpindle]);
    EXPECT_TRUE(second.changed[kIndIntr] && second.on[kIndIntr]);
    EXPECT_FALSE(second.changed[kIndRapid]);
    EXPECT_TRUE(second.redrawPosition);
    EXPECT_EQ(second.position, (Osy{1, 2, 3}));
    auto third = CycleStateTimerTimer(view);
    EXPECT_EQ(third.changed, (std::array<bool, kIndCount>{}));
    EXPECT_FALSE(third.redrawPosition);
}

}  // namespace
}  // namespace mivora
