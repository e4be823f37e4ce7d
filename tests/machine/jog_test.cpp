/*
 * Checks how far a jog may go and how the jog dialog drives the simulated machine. The first two
 * tests call the target and button image functions alone, with plain numbers. The others press the
 * dialog's buttons; the move then runs on while the test keeps calling JogStatusTimerTimer,
 * usually until Jogging() turns false. Results are read from the simulator's true position, the
 * dialog's View and the log. The origin, the feed unit and the spindle speed are globals shared
 * with the dialog, so they are set before the step that depends on them.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/machine_state.h"
#include "machine/jog_dialog_model.h"
#include "machine/jog_moves.h"
#include "machine/machine_supervisor.h"
#include "setup_sim.h"

namespace mivora::test {
namespace {

// The far ends of travel: X runs from 0 to 210 and Y from 0 to 190, but Z runs downwards from 0,
// so its limit is the lowest point.
const Osy kLimity{210.0f, 190.0f, -50.0f};

TEST(JogMoves, TargetsStayInsideTheTravel)
{
    // Steps per mm: one pulse moves X by 1/200 = 0.005, Y by 1/100 = 0.01 and Z by 1/400 = 0.0025
    // mm.
    const Osy k{200.0f, 100.0f, 400.0f};
    const Osy mid{100.0f, 50.0f, -20.0f};
    struct Case {
        JogDir dir;
        Osy pos;
        double step;
        Osy target;
    };
    // A continuous jog has no length of its own: its target is the end of travel of each axis in
    // the direction, and the other axes keep their place. A fixed step is cut at the same ends:
    // from X 5, 10 mm to the left would give -5, so the target is 0.
    const Case cases[] = {
        {JogDir::XPlus, mid, kJogPulse, {100.005f, 50.0f, -20.0f}},
        {JogDir::XMinusYPlus, mid, kJogPulse, {99.995f, 50.01f, -20.0f}},  // one step of each axis
        {JogDir::ZMinus, mid, kJogPulse, {100.0f, 50.0f, -20.0025f}},
        {JogDir::YMinus, mid, 0.1, {100.0f, 49.9f, -20.0f}},
        {JogDir::XPlus, mid, kJogContinuous, {210.0f, 50.0f, -20.0f}},
        {JogDir::ZMinus, mid, kJogContinuous, {100.0f, 50.0f, -50.0f}},
        {JogDir::XMinusYMinus, mid, kJogContinuous, {0.0f, 0.0f, -20.0f}},
        {JogDir::XMinus, {5.0f, 50.0f, -20.0f}, 10.0, {0.0f, 50.0f, -20.0f}},
        {JogDir::ZPlus, {0.0f, 0.0f, -3.0f}, 10.0, {0.0f, 0.0f, 0.0f}},
        {JogDir::XPlusYPlus, {205.0f, 185.0f, 0.0f}, 10.0, {210.0f, 190.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const Osy t = JogTarget(c.dir, c.pos, c.step, k, kLimity);
        EXPECT_FLOAT_EQ(t.x, c.target.x) << static_cast<int>(c.dir);
        EXPECT_FLOAT_EQ(t.y, c.target.y) << static_cast<int>(c.dir);
        EXPECT_FLOAT_EQ(t.z, c.target.z) << static_cast<int>(c.dir);
    }
}

TEST(JogMoves, LimitImagesShowWhereTravelEnds)
{
    auto images = JogButtonImages({0.0f, 190.0f, 0.0f}, kLimity);
    // An image number is 14 higher once its direction has no travel left, as 6 here against 20 in
    // the other corner. A diagonal counts as ended only when both its axes are at their ends, so 8
    // and 10 are the same in both corners.
    const std::array<int32_t, kJogDirCount> atCorner = {6, 19, 17, 4, 25, 12, 8, 9, 21, 10};
    EXPECT_EQ(images, atCorner);
    images = JogButtonImages({210.0f, 0.0f, -50.0f}, kLimity);
    const std::array<int32_t, kJogDirCount> otherCorner = {20, 5, 3, 18, 11, 26, 8, 23, 7, 10};
    EXPECT_EQ(images, otherCorner);
}

class JogTest : public SetupSimTest {
protected:
    void SetUp() override
    {
        SetupSimTest::SetUp();
        Connect([](sim::UnitOptions& o) {
            o.counterAtPosition = true;
            o.start = {100.0, 50.0, -20.0};
        });
        // Set before FormShow, because the dialog edits its own copy of the origin in TmpRefBod,
        // and OriginIsKeptOnlyWithOk expects X 10 there.
        RGlob.RefBodGlob = {10.0f, 20.0f, -5.0f};
        dialog_ = std::make_unique<TJogDialog>(bridge_);
        dialog_->FormShow();
    }
    void TearDown() override
    {
        if (dialog_->View().Open)
            dialog_->SbtnCancelClick();
        // The jog may still be braking after the cancel. The dialog has to stay alive until the
        // machine is given back, since the timer is called on it meanwhile.
        TickUntil([&] { dialog_->JogStatusTimerTimer(); }, [&] { return !Supervisor().Holds(MachineJob::Jog); });
        dialog_.reset();
        SetupSimTest::TearDown();
    }

    // Presses without releasing and waits for the move to end by itself: at the step's target, or
    // at the end of travel with a continuous step. A failed wait leaves only this helper, and the
    // test goes on.
    void Jog(JogDir dir)
    {
        dialog_->SbtnJogMouseDown(dir);
        ASSERT_TRUE(TickUntil([&] { dialog_->JogStatusTimerTimer(); }, [&] { return !dialog_->Jogging(); }));
    }

    std::unique_ptr<TJogDialog> dialog_;
};

TEST_F(JogTest, PulseAndStepsMoveExactly)
{
    EXPECT_EQ(dialog_->Step(), 1.0);
    // Choice 1 is the single pulse and choice 3 is 0.1 mm, so X goes from 100 to 100.005 and Z
    // from -20 to -20.1.
    dialog_->JogStep(1);
    Jog(JogDir::XPlus);
    EXPECT_NEAR(unit_->Position()[0], 100.005, 1e-9);
    dialog_->JogStep(3);
    Jog(JogDir::ZMinus);
    EXPECT_NEAR(unit_->Position()[2], -20.1, 1e-9);
    ExpectCountersMatchTruePosition();
    EXPECT_NEAR(FyzickaPoloha.z, -20.1, 1e-5);
    EXPECT_EQ(dialog_->View().Pos[2], " -20.100");
    EXPECT_EQ(LogLines("Usr:-Z").size(), 1u);
    EXPECT_EQ(LogLines("Com:=== Konec pojezdu rozkladem ===").size(), 2u);
}

TEST_F(JogTest, StepsEndAtTheEndOfTravel)
{
    // Z starts 20 mm below its upper end. Three steps cover that, and whatever would go past 0 is
    // cut off.
    dialog_->JogStep(5);
    for (int i = 0; i < 3; ++i)
        Jog(JogDir::ZPlus);
    EXPECT_NEAR(unit_->Position()[2], 0.0, 1e-9);
    EXPECT_EQ(dialog_->View().DirImage[static_cast<int>(JogDir::ZPlus)], 25);
    Jog(JogDir::ZPlus);  // at the end: stays
    EXPECT_NEAR(unit_->Position()[2], 0.0, 1e-9);
}

TEST_F(JogTest, ContinuousRunsUntilReleased)
{
    dialog_->JogStep(6);
    dialog_->SbtnJogMouseDown(JogDir::XMinus);
    // Waiting until X has gone more than 5 mm makes sure that the next press and the release meet
    // a moving axis.
    ASSERT_TRUE(TickUntil([&] { dialog_->JogStatusTimerTimer(); }, [&] { return unit_->Position()[0] < 95.0; }));
    // A second press while moving does nothing.
    dialog_->SbtnJogMouseDown(JogDir::YPlus);
    dialog_->SbtnJogMouseUp();
    ASSERT_TRUE(TickUntil([&] { dialog_->JogStatusTimerTimer(); }, [&] { return !dialog_->Jogging(); }));
    const double x = unit_->Position()[0];
    EXPECT_LT(x, 95.0);
    // Above 1 the axis stopped because of the release, not because it ran out of travel at 0. Y
    // still at 50 shows that the second press was ignored.
    EXPECT_GT(x, 1.0);
    EXPECT_NEAR(unit_->Position()[1], 50.0, 1e-9);
    EXPECT_EQ(LogLines("Usr:JOG Stop").size(), 1u);
    EXPECT_EQ(LogLines("Com:=== Preruseno ====").size(), 1u);
    ExpectCountersMatchTruePosition();

    // Unreleased it runs to the end of travel.
    dialog_->SbtnJogMouseDown(JogDir::XMinus);
    ASSERT_TRUE(TickUntil([&] { dialog_->JogStatusTimerTimer(); }, [&] { return !dialog_->Jogging(); }));
    EXPECT_NEAR(unit_->Position()[0], 0.0, 1e-9);
    EXPECT_EQ(dialog_->View().DirImage[static_cast<int>(JogDir::XMinus)], 19);
}

// Switching the spindle off is never refused: pressed while a jog moves, it stops the jog
// first and switches the spindle off once the jog has given the machine back.
TEST_F(JogTest, SpindleOffDuringAJogStopsTheJogThenTheSpindle)
{
    OrigOtacky = 10000;
    dialog_->SbtnJogSpindleOnClick();
    // The jog below needs a free machine, so the spindle's own job must have ended too, not just
    // the spindle be running.
    ASSERT_TRUE(TickUntil({}, [&] { return RStatus.SpindleActive && !Supervisor().Busy(); }));
    // Output bit 0 works inverted: 0 while the spindle runs, 1 when it is off.
    ASSERT_EQ(unit_->State().outputs & 1, 0);
    dialog_->JogStep(6);
    dialog_->SbtnJogMouseDown(JogDir::XMinus);
    ASSERT_TRUE(TickUntil([&] { dialog_->JogStatusTimerTimer(); }, [&] { return unit_->Position()[0] < 95.0; }));
    dialog_->SbtnJogSpindleOnClick();
    ASSERT_TRUE(
        TickUntil([&] { dialog_->JogStatusTimerTimer(); },
                  [&] { return !dialog_->Jogging() && (unit_->State().outputs & 1) != 0 && !Supervisor().Busy(); }));
    EXPECT_GT(unit_->Position()[0], 1.0) << "the jog was stopped, not run to the end of travel";
    // Nothing of the halted jog may stay queued in the unit, where it could still move the axis.
    EXPECT_EQ(unit_->State().queued, 0u);
    EXPECT_FALSE(RStatus.SpindleActive);
}

// A tap released before the jog's thread got going stops it all the same.
TEST_F(JogTest, ContinuousTapReleasedAtOnceStops)
{
    dialog_->JogStep(6);
    dialog_->SbtnJogMouseDown(JogDir::XMinus);
    dialog_->SbtnJogMouseUp();
    ASSERT_TRUE(TickUntil([&] { dialog_->JogStatusTimerTimer(); }, [&] { return !dialog_->Jogging(); }));
    // The release comes before there is any motion to stop, so it has to be remembered. A lost
    // release would take X from 100 down to 0.
    EXPECT_GT(unit_->Position()[0], 90.0) << "the axis must not run on to the end of travel";
    EXPECT_EQ(LogLines("Usr:JOG Stop").size(), 1u);
}

TEST_F(JogTest, OriginIsKeptOnlyWithOk)
{
    // Takes the present Z, -20, as the new origin in the dialog's copy only; X keeps the 10 it was
    // opened with.
    dialog_->KeyDown(DialogKey::ShiftZ);
    EXPECT_FLOAT_EQ(RGlob.TmpRefBod.z, -20.0f);
    EXPECT_FLOAT_EQ(RGlob.TmpRefBod.x, 10.0f);
    EXPECT_TRUE(dialog_->View().SetRefPressed[2]);
    EXPECT_EQ(dialog_->View().RefPt[2], " -20.000");
    dialog_->SBtnDgCoordSysClick();
    EXPECT_EQ(dialog_->View().CoordSys, "WCS");
    EXPECT_EQ(dialog_->View().Pos[0], "  90.000");  // 100 - 10
    dialog_->SbtnCancelClick();
    EXPECT_EQ(RGlob.RefBodGlob, (Osy{10.0f, 20.0f, -5.0f}));
    EXPECT_EQ(LogLines("Sys:JogDg Close (X=10.0 Y=20.0 Z=-5.0").size(), 0u);
    EXPECT_EQ(LogLines("Sys:JogDg Close (X=10.000 Y=20.000 Z=-5.000").size(), 1u);

    dialog_->FormShow();
    dialog_->JogSetRefBod(0);
    dialog_->KeyDown(DialogKey::Enter);
    // X is the present position, 100. Z is -5 again and not -20, so the cancelled change did not
    // survive into the reopened dialog.
    EXPECT_EQ(RGlob.RefBodGlob, (Osy{100.0f, 20.0f, -5.0f}));
    // Counted over both openings, so the cancel announced nothing.
    EXPECT_EQ(bridge_.Count("OriginChanged"), 1u);
}

TEST_F(JogTest, FeedTrackBarScalesTheRapidSpeed)
{
    EXPECT_EQ(dialog_->View().Feed, "50.000");
    EXPECT_EQ(dialog_->View().FeedUnit, "mm/s");
    // A quarter of the track gives 50 / 4 = 12.5 mm/s. Half gives 25 mm/s, shown as 25 * 60 = 1500
    // once the unit is mm per minute.
    dialog_->TrBarFeedChange(TJogDialog::kTrackMax / 4);
    EXPECT_DOUBLE_EQ(dialog_->JogSpeed(), 12.5);
    RGlob.FeedUnitmmpm = true;
    dialog_->TrBarFeedChange(TJogDialog::kTrackMax / 2);
    EXPECT_EQ(dialog_->View().Feed, "1500");
    EXPECT_EQ(dialog_->View().FeedUnit, "mm/m");
    dialog_->TrbarSpindleChange(TJogDialog::kTrackMax / 2);
    // The spindle's track starts at the lowest speed, not at 0, so its middle is the mean of both
    // limits.
    EXPECT_EQ(dialog_->JogSpindleSpeed(), (Vreteno.MaxOtacky + Vreteno.MinOtacky) / 2);
}

}  // namespace
}  // namespace mivora::test
