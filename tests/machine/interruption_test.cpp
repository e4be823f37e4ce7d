// Interruptions of a running program: the return from the lift, nesting, a stop during a
// restart dwell, and the choices other than continue.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/machine_state.h"
#include "cycle_sim.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"

namespace mivora::test {
namespace {

class InterruptionTest : public CycleSimTest {
protected:
    // The machine stands at the program's origin (0, 0, 0) = machine (50, 50, -10).
    void SetUp() override
    {
        CycleSimTest::SetUp();
        RGlob.RefBodGlob = {50, 50, -10};
    }
    void ConnectAt(double timeScale = 40)
    {
        Connect([timeScale](sim::UnitOptions& o) {
            o.start = {50, 50, -10};
            o.timeScale = timeScale;
        });
    }
    // Presses the Stop button once the true X passes `x` (machine mm).
    void PressStopPast(double x)
    {
        ASSERT_TRUE(WaitFor([x](const sim::Axes& p) { return p[0] > x; }));
        unit_->Press(kStopInput);
    }
    // The moving vectors sent after the lift command "K".
    std::vector<std::string> VectorsAfterLift() const
    {
        std::vector<std::string> out;
        bool lifted = false;
        for (const sim::LogEntry& e : unit_->Log()) {
            if (e.command == "0K")
                lifted = true;
            const bool taken = !e.reply.empty() && (e.reply[0] == '0' || e.reply[0] == '8');
            if (lifted && taken && (e.command[1] == 'L' || e.command[1] == 'C') && e.command != "0L0")
                out.push_back(e.command.substr(1));
        }
        return out;
    }
};

TEST_F(InterruptionTest, CutResumesFromAboveAtFeedSpeed)
{
    ConnectAt();
    AnswerInterruptions({1});
    ASSERT_TRUE(Start(Program({F(10), G1Z(-3), G1(30, 0, -3), G0(30, 0, 0)})));
    PressStopPast(55);
    WaitEnd();
    ExpectAt({80, 50, -10});
    // Lift to the top (Z 0 = 10 mm above the origin, 13 above the cut), the descent to
    // 0.5 mm above the cut, the last 0.5 mm at feed speed, then the rest of the cut.
    const auto v = VectorsAfterLift();
    ASSERT_GE(v.size(), 4u);
    EXPECT_EQ(v[0], "L0,0,-2600");
    EXPECT_EQ(v[1], "L0,0,2500");
    EXPECT_EQ(v[2], "L0,0,100");
}

TEST_F(InterruptionTest, RapidReturnsStraightToItsDepth)
{
    ConnectAt(10);
    AnswerInterruptions({1});
    ASSERT_TRUE(Start(Program({G0(0, 0, -3), G0(30, 0, -3), G0(30, 0, 0)})));
    PressStopPast(55);
    WaitEnd();
    ExpectAt({80, 50, -10});
    const auto v = VectorsAfterLift();
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0], "L0,0,-2600");
    EXPECT_EQ(v[1], "L0,0,2600");  // one descent, no approach at feed speed
}

TEST_F(InterruptionTest, StopDuringTheLiftNestsWithoutASecondLift)
{
    ConnectAt(2);
    AnswerInterruptions({1});
    ASSERT_TRUE(Start(Program({F(40), G1Z(-8), G1(20, 0, -8), G0(20, 0, 0)})));
    PressStopPast(55);
    // While the tool rises, the operator stops again.
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[2] > -16; }));
    SbtnCycleStopClick();
    WaitEnd();
    EXPECT_EQ(LogLines("Sys:Interupt Start (Lvl=2)").size(), 1u);
    EXPECT_EQ(ExecutedStartingWith("0K").size(), 1u);
    EXPECT_EQ(bridge_.Count("PreruseniStart"), 2u);
    EXPECT_EQ(IntrLevel, 0);
    ExpectAt({70, 50, -10});
}

TEST_F(InterruptionTest, StopDuringTheSpindleRestartShowsThePanelAgain)
{
    Vreteno.StartDwell = 0.4;
    RGlob.OnIntrUp = false;
    ConnectAt();
    std::atomic<int> panels{0};
    std::thread stopper;
    bridge_.AnswerTo("PreruseniStart", [&](const UiCall&) {
        unit_->Release(kStopInput);
        if (++panels == 1) {
            // Stop again as soon as the spindle's restart dwell shows.
            const size_t shown = bridge_.Count("ShowDwell");
            stopper = std::thread([this, shown] {
                if (bridge_.WaitForCount("ShowDwell", shown + 1, std::chrono::seconds(10)))
                    SbtnCycleStopClick();
            });
        } else {
            EXPECT_FALSE(RStatus.SpindleActive);  // switched off again before the panel
        }
        SbtnContClick();
        return 0;
    });
    ASSERT_TRUE(Start(Program({S(10000), M(3), F(10), G1(30, 0, 0), M(5)})));
    PressStopPast(55);
    WaitEnd();
    stopper.join();
    EXPECT_EQ(panels, 2);
    EXPECT_EQ(LogLines("Usr:Dwell interupt").size(), 1u);
    EXPECT_EQ(LogLines("Sys:Interupt Start (Lvl=1)").size(), 1u);
    ExpectAt({80, 50, -10});
}

TEST_F(InterruptionTest, FixedSensorChoiceEndsTheHandlingWithoutResuming)
{
    ConnectAt();
    RGlob.OnIntrUp = false;
    AnswerInterruptions({4, 2});
    ASSERT_TRUE(Start(Program({F(10), G1(30, 0, 0), G1(30, 30, 0)})));
    PressStopPast(55);
    // Nothing resumes the halted path; the operator stops again and ends.
    ASSERT_TRUE(bridge_.WaitForCount("PreruseniEnd", 1, std::chrono::seconds(10)));
    SbtnCycleStopClick();
    WaitEnd();
    EXPECT_TRUE(ExecutedStartingWith("0G").empty());
    EXPECT_EQ(bridge_.Count("PreruseniStart"), 2u);
    EXPECT_EQ(WaitCycleEnd().end, CycleEnd::ByOperator);
}

TEST_F(InterruptionTest, EndOnANestedLevelEndsTheProgram)
{
    ConnectAt(2);
    AnswerInterruptions({2});
    RGlob.Vymena.UsePark = {false, false, true};  // park by lifting Z only
    ASSERT_TRUE(Start(Program({F(40), G1Z(-8), G1(20, 0, -8), G0(20, 0, 0)})));
    PressStopPast(55);
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[2] > -16; }));
    SbtnCycleStopClick();
    WaitEnd();
    EXPECT_EQ(WaitCycleEnd().end, CycleEnd::ByOperator);
    EXPECT_EQ(unit_->Position()[2], 0);
    EXPECT_LT(unit_->Position()[0], 70);
}

}  // namespace
}  // namespace mivora::test
