// The hand-over at connect and at a cycle start: a station that was killed may have left the
// unit running its queue with the spindle on; what the unit holds is read, never assumed.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/machine_state.h"
#include "core/recording_bridge.h"
#include "cycle_sim.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"
#include "machine/machine_supervisor.h"
#include "machine/station_session.h"

namespace mivora::test {
namespace {

const Osy kOrigin{20, 20, -10};

Osy Machine(const Osy& p)
{
    return {p.x + kOrigin.x, p.y + kOrigin.y, p.z + kOrigin.z};
}

class HandOverTest : public CycleSimTest {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        RGlob.RefBodGlob = kOrigin;
    }

    // What a killed station leaves behind: the spindle on at 750 ‰, coolant on, and a long
    // move still queued and running.
    void LeaveTheUnitAsADeadStationWould()
    {
        ASSERT_FALSE(unit_->Request("!0O0,FA").empty());
        ASSERT_FALSE(unit_->Request("!7V750").empty());
        ASSERT_FALSE(unit_->Request("!0V4000").empty());
        ASSERT_FALSE(unit_->Request("!0L20000").empty());
        ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > kOrigin.x + 1; }));
        unit_->ClearLog();
    }

    std::size_t IndexOf(const std::vector<std::string>& log, const std::string& cmd)
    {
        return std::size_t(std::find(log.begin(), log.end(), cmd) - log.begin());
    }

    // The unit was stopped before anything was switched off, and is left standing and safe.
    void ExpectMadeSafe()
    {
        const std::vector<std::string> log = Executed();
        const std::size_t stop = IndexOf(log, "0H"), drop = IndexOf(log, "0D"), off = IndexOf(log, "0O0,FF"),
                          converter = IndexOf(log, "7V0");
        ASSERT_LT(stop, log.size()) << "the running queue is stopped";
        EXPECT_LT(stop, drop);
        EXPECT_LT(drop, off) << "the spindle is switched off only at standstill";
        EXPECT_LT(drop, converter);
        const sim::UnitState s = unit_->State();
        EXPECT_EQ(s.queued, 0u);
        EXPECT_EQ(s.sr6 & 0x40, 0);
        EXPECT_EQ(s.outputs, 0xFF);
        EXPECT_EQ(s.converterPermille, 0);
        EXPECT_FALSE(RStatus.SpindleActive);
    }
};

TEST_F(HandOverTest, ConnectStopsAQueueLeftRunningAndSwitchesEverythingOff)
{
    Connect([](sim::UnitOptions& o) { o.start = {kOrigin.x, kOrigin.y, kOrigin.z}; });
    LeaveTheUnitAsADeadStationWould();
    ASSERT_TRUE(ReadStartPosition());
    ExpectMadeSafe();
    // The position handed on is where the unit stopped, not where it was before.
    const sim::Axes p = unit_->Position();
    EXPECT_NEAR(FyzickaPoloha.x, p[0], 0.02);
    EXPECT_EQ(Supervisor().State(), MachineState::Idle);
}

TEST_F(HandOverTest, CycleStartStopsAQueueLeftRunningBeforeItsFirstVector)
{
    Connect([](sim::UnitOptions& o) { o.start = {kOrigin.x, kOrigin.y, kOrigin.z}; });
    LeaveTheUnitAsADeadStationWould();
    Run(Program({G0(5, 5, 0)}));
    ExpectMadeSafe();
    EXPECT_EQ(WaitCycleEnd().end, CycleEnd::Completed);
    ExpectAt(Machine({5, 5, 0}));
}

TEST_F(HandOverTest, ConnectIsNotDoneWhileTheUnitCannotBeShownStanding)
{
    Connect();
    sim::FaultOptions dead;
    dead.silent = true;
    unit_->SetFaults(dead);
    EXPECT_FALSE(ReadStartPosition());
    EXPECT_EQ(Supervisor().State(), MachineState::Alarm);
    EXPECT_FALSE(Supervisor().MayAcquire(MachineJob::Cycle));
    unit_->SetFaults({});
    ASSERT_TRUE(ReadStartPosition());
    EXPECT_EQ(Supervisor().State(), MachineState::Idle) << "a fresh standstill read at connect clears the alarm";
}

}  // namespace
}  // namespace mivora::test

namespace mivora::test {
namespace {

// The tool is changed by hand with everything off, whatever the station recorded: here the
// unit was left with the air blow and the spindle on behind the station's back.
TEST_F(CycleSimTest, AToolChangeSwitchesEverythingOffWhateverWasRecorded)
{
    RGlob.RefBodGlob = {20, 20, -10};
    Connect([](sim::UnitOptions& o) { o.start = {20, 20, -10}; });
    std::atomic<int> outputsAtPanel{-1}, converterAtPanel{-1};
    bridge_.AnswerTo("VymenaMidStart", [&](const UiCall&) {
        outputsAtPanel = unit_->State().outputs;
        converterAtPanel = unit_->State().converterPermille;
        SbtnContClick();
        return 0;
    });
    bridge_.AnswerTo("ShowTool", [&](const UiCall&) {
        unit_->Request("!0O0,F6");  // the spindle and the air blow, unrecorded
        unit_->Request("!7V750");
        return 0;
    });
    Run(Program({G0(0, 0, 0), F(10), G1(5, 0, 0), T(2), G1(10, 0, 0)}));
    EXPECT_EQ(WaitCycleEnd().end, CycleEnd::Completed);
    EXPECT_EQ(outputsAtPanel, 0xFF);
    EXPECT_EQ(converterAtPanel, 0);
    EXPECT_EQ(unit_->State().outputs, 0xFF);
}

}  // namespace
}  // namespace mivora::test
