// What the machine does with its spindle, outputs and override around a tool change, a
// stop and a start dwell: nothing is switched while the tool still cuts, no stop is lost,
// and a resumed cut runs at the override the operator set.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "cycle_sim.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"

namespace mivora::test {
namespace {

class CycleSafetyTest : public CycleSimTest {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        RGlob.RefBodGlob = {20, 20, -10};
    }

    // The first output write that stops the spindle: true when the unit had answered a
    // standstill request ("L0" taken) after the last moving vector before it.
    bool SpindleStoppedAtStandstill() const
    {
        bool standing = true;
        bool spindleOn = false;
        for (const sim::LogEntry& e : unit_->Log()) {
            const std::string& c = e.command;
            const bool taken = !e.reply.empty() && (e.reply[0] == '0' || e.reply[0] == '8');
            if (!taken || c.size() < 2)
                continue;
            if ((c[1] == 'L' || c[1] == 'C') && c.substr(2) != "0")
                standing = false;
            if (c == "0L0")
                standing = true;
            if (c.rfind("0O0,", 0) == 0) {
                const bool on = (std::stoi(c.substr(4), nullptr, 16) & 1) == 0;
                if (spindleOn && !on)
                    return standing;
                spindleOn = on;
            }
        }
        ADD_FAILURE() << "the spindle was never stopped";
        return false;
    }
};

// A cut that the look-ahead joins with a later collinear feed across a tool change or a
// rapid ends at standstill before the spindle stops or the rapid starts.
TEST_F(CycleSafetyTest, ToolChangeStopsTheSpindleOnlyAtStandstill)
{
    struct Case {
        const char* name;
        RGcodeLine cut;
    } const cases[] = {
        {"feed", G1(40, 0, 0)},
        {"arc", Arc(true, {40, 0, 0}, {20, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connect();
        AnswerToolChanges(true);
        Run(Program({G0(0, 0, 0), S(12000), M(3), F(10), c.cut, T(2), G0(40, 0, 0), G1(60, 0, 0)}));
        EXPECT_TRUE(SpindleStoppedAtStandstill());
        ExpectAt({80, 20, -10});
    }
}

TEST_F(CycleSafetyTest, RapidAfterAJoinedFeedStartsAtStandstill)
{
    Connect();
    Run(Program({G0(0, 0, 0), F(10), G1(40, 0, 0), G0(45, 0, 0), G1(60, 0, 0)}));
    // The rapid's first leg comes after the unit reported the cut finished.
    const auto log = unit_->Log();
    bool standing = false;
    for (const sim::LogEntry& e : log) {
        if (e.command == "0L0" && e.reply == "0")
            standing = true;
        if (e.command == "0L1000") {
            EXPECT_TRUE(standing);
            break;
        }
        if (e.command.rfind("0L", 0) == 0 && e.command != "0L0")
            standing = false;
    }
    ExpectAt({80, 20, -10});
}

// Each junction the path runs through is passed at the braking speed computed for it:
// the start/stop speed of Y (2 mm/s, 400 steps/s) over the change of Y direction per step
// of X (0.25, 0.5, 0.25). A braking value sent for the wrong junction shows here.
TEST_F(CycleSafetyTest, JunctionsArePassedAtTheirOwnBrakingSpeed)
{
    Connect();
    Run(Program({G0(0, 0, 0), F(20), G1(40, 0, 0), G1(80, 10, 0), G1(120, 0, 0), G1(160, 0, 0), G0(160, 0, 5)}));
    const std::vector<sim::JunctionPass> passes = unit_->Junctions();
    ASSERT_EQ(passes.size(), 3u);
    const double expected[] = {1600, 800, 1600};
    for (size_t i = 0; i < passes.size(); ++i)
        EXPECT_NEAR(passes[i].rate, expected[i], 60) << "junction " << i + 1;
    ExpectAt({180, 20, -5});
}

// Without the lift the cut resumes where it stopped, at the operator's override.
TEST_F(CycleSafetyTest, ContinueWithoutLiftKeepsTheFeedOverride)
{
    RGlob.OnIntrUp = false;
    ZmenaPosuvu = 10;
    Connect([](sim::UnitOptions& o) { o.start = {20, 20, -10}; });
    AnswerInterruptions({1});
    ASSERT_TRUE(Start(Program({G0(0, 0, 0), F(5), G1(80, 0, 0)})));
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > 25; }));
    SbtnFeedovrMinusClick();
    ASSERT_TRUE(TickUntil({}, [] { return !Requests().Pending(OperatorRequest::FeedDown); }));
    SbtnFeedovrMinusClick();
    ASSERT_TRUE(TickUntil({}, [] { return !Requests().Pending(OperatorRequest::FeedDown); }));
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > 40; }));
    SbtnCycleStopClick();
    WaitEnd();
    EXPECT_EQ(bridge_.Count("PreruseniStart"), 1u);
    const auto xm = ExecutedStartingWith("0XM");
    ASSERT_FALSE(xm.empty());
    EXPECT_EQ(xm.back(), "0XM80");
    EXPECT_EQ(unit_->State().overridePercent, 80);
    ExpectAt({100, 20, -10});
}

// A Stop press during the start dwell of M3, M7 or M8 is an interruption like any other:
// the panel comes, and continue restarts the output with its dwell before the cut.
TEST_F(CycleSafetyTest, StopDuringAStartDwellEntersTheInterruption)
{
    Vreteno.StartDwell = 0.3;
    Chlazeni.StartDwell = 0.3;
    Ofuk.StartDwell = 0.3;
    RGlob.OnIntrUp = false;
    struct Case {
        int m;
        const char* start;
        uint8_t outputs;
    } const cases[] = {
        {3, "Sys:Output=SpindleCW ON Start", 0xFE},
        {7, "Sys:Output=Airblow ON Start", 0xF7},
        {8, "Sys:Output=Coolant ON Start", 0xFB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m);
        TLog::Reset();
        bridge_.Clear();
        // A new unit: every output off.
        Port0 = 0xFF;
        Vreteno.LastDir = 5;
        RStatus.SpindleActive = RStatus.CoolantActive = RStatus.AirBlowActive = false;
        Connect();
        AnswerInterruptions({1});
        // A short press: released as soon as the dwell has seen it.
        std::atomic<bool> pressed{false};
        bridge_.AnswerTo("ShowDwell", [&](const UiCall&) {
            if (!pressed.exchange(true))
                unit_->Press(kStopInput);
            return 0;
        });
        bridge_.AnswerTo("HideDwell", [&](const UiCall&) {
            unit_->Release(kStopInput);
            return 0;
        });
        Run(Program({G0(0, 0, 0), S(12000), M(c.m), F(10), G1(10, 0, 0)}));
        bridge_.AnswerTo("ShowDwell", [](const UiCall&) { return 0; });
        bridge_.AnswerTo("HideDwell", [](const UiCall&) { return 0; });
        EXPECT_EQ(LogLines("Usr:Dwell interupt").size(), 1u);
        EXPECT_EQ(bridge_.Count("PreruseniStart"), 1u);
        EXPECT_EQ(LogLines(c.start).size(), 2u);  // switched on, and again after continue
        EXPECT_EQ(unit_->State().outputs, c.outputs);
        ExpectAt({30, 20, -10});
    }
}

// "S0" with the spindle running stops it at standstill, as M5 does; a later speed alone
// does not start it again.
TEST_F(CycleSafetyTest, SpeedZeroStopsTheRunningSpindle)
{
    Connect();
    Run(Program({G0(0, 0, 0), S(12000), M(3), F(10), G1(10, 0, 0), S(0), G1(20, 0, 0), S(12000)}));
    EXPECT_TRUE(SpindleStoppedAtStandstill());
    EXPECT_EQ(unit_->State().outputs & 1, 1);
    EXPECT_EQ(unit_->State().converterPermille, 0);
    EXPECT_EQ(LogLines("Sys:Output=Spindle Off End").size(), 1u);
    EXPECT_FALSE(RStatus.SpindleActive);
}

}  // namespace
}  // namespace mivora::test
