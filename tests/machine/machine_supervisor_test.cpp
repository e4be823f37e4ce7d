/*
 * Checks who may use the machine and which moves stay inside its travel. A job acquires a lease
 * from the one shared supervisor, which refuses other jobs until the lease is released; a running
 * cycle can open a stage in which its own measurement may run. An alarm outlasts the lease and has
 * to be acknowledged. The supervisor and LinkReady are global, so the fixture resets both around
 * each of its tests. The travel test at the end is plain arithmetic and needs neither.
 */
#include "machine/machine_supervisor.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "machine/travel.h"
#include "support/sim_port_test.h"

namespace mivora {
namespace {

class SupervisorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Supervisor().Reset();
        // Without the link a free machine reports Disconnected, and the checks for Idle would
        // fail.
        LinkReady = true;
    }
    void TearDown() override
    {
        Supervisor().Reset();
        LinkReady = false;
    }
    // A reference to the shared object. CycleStage is given no supervisor, so it can only work
    // with this same one.
    MachineSupervisor& s = Supervisor();
};

TEST_F(SupervisorTest, OneJobHoldsTheMachineAndGivesItBack)
{
    EXPECT_EQ(s.State(), MachineState::Idle);
    // The lease must be kept in a variable: an unnamed one gives the machine back at the end of
    // its statement, as the Jog lease further down does.
    MachineLease ref = s.Acquire(MachineJob::Referencing);
    ASSERT_TRUE(ref);
    EXPECT_EQ(s.State(), MachineState::Referencing);
    for (MachineJob other : {MachineJob::Jog, MachineJob::Measurement, MachineJob::Spindle, MachineJob::Cycle}) {
        std::string why;
        EXPECT_FALSE(s.MayAcquire(other, &why));
        EXPECT_FALSE(s.Acquire(other));
        // The text names the job that holds the machine, not the one that asks, so it is the same
        // for all four.
        EXPECT_EQ(why, "Stroj je obsazen: probíhá nalezení počátku.");
    }
    EXPECT_EQ(s.State(), MachineState::Referencing) << "a refusal changes nothing";
    ref.Release();
    EXPECT_EQ(s.State(), MachineState::Idle);
    EXPECT_TRUE(s.Acquire(MachineJob::Jog)) << "a moved-from or released lease gives the machine back once";
    EXPECT_EQ(s.State(), MachineState::Idle);
}

TEST_F(SupervisorTest, TheCyclesOwnMeasurementRunsInsideItsToolChangeOrInterruption)
{
    MachineLease cycle = s.Acquire(MachineJob::Cycle);
    ASSERT_TRUE(cycle);
    EXPECT_FALSE(s.Acquire(MachineJob::Measurement)) << "not while the program cuts";
    {
        const CycleStage change(MachineState::ToolChange, "test");
        EXPECT_EQ(s.State(), MachineState::ToolChange);
        // Granted although the cycle still holds the machine, because the tool change stage is
        // open. Releasing it returns to ToolChange, not to Idle.
        MachineLease measure = s.Acquire(MachineJob::Measurement);
        ASSERT_TRUE(measure);
        EXPECT_EQ(s.State(), MachineState::Measuring);
        EXPECT_FALSE(s.Acquire(MachineJob::Measurement)) << "one measurement at a time";
        EXPECT_FALSE(s.Acquire(MachineJob::Jog));
        measure.Release();
        EXPECT_EQ(s.State(), MachineState::ToolChange);
        EXPECT_TRUE(s.Holds(MachineJob::Cycle));
    }
    // The end of the stage's scope brings the state back to Cycle; the cycle's lease was never
    // given up.
    EXPECT_EQ(s.State(), MachineState::Cycle);
    cycle.Release();
    EXPECT_EQ(s.State(), MachineState::Idle);
}

// A stage that outlives the cycle's lease (its scope ends after the thread gave the machine
// back) leaves the state to whoever holds the machine now: no stale cycle state, no lock.
TEST_F(SupervisorTest, AStageEndingAfterTheLeaseWasReleasedChangesNothing)
{
    struct Case {
        const char* name;
        MachineState stage;
        MachineJob next;  // who holds the machine when the stage ends (None: nobody)
        MachineState after;
    } cases[] = {
        {"tool change, nobody", MachineState::ToolChange, MachineJob::None, MachineState::Idle},
        {"interruption, nobody", MachineState::Held, MachineJob::None, MachineState::Idle},
        {"tool change, a jog", MachineState::ToolChange, MachineJob::Jog, MachineState::Jog},
        {"interruption, a new cycle", MachineState::Held, MachineJob::Cycle, MachineState::Cycle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.Reset();
        LinkReady = true;
        // Clears the log so that the check for error lines sees only this case.
        TLog::Reset();
        MachineLease cycle = s.Acquire(MachineJob::Cycle);
        ASSERT_TRUE(cycle);
        // Held by pointer so that the stage can be ended by hand after the lease is released, out
        // of the usual order of scopes.
        auto stage = std::make_unique<CycleStage>(c.stage, "test");
        ASSERT_EQ(s.State(), c.stage);
        cycle.Release();
        ASSERT_EQ(s.State(), MachineState::Idle);
        MachineLease next;
        if (c.next != MachineJob::None)
            next = s.Acquire(c.next);
        // The stage ends here. Restoring Cycle blindly would overwrite the state of the jog in the
        // third case, or leave a free machine looking busy in the first two.
        stage.reset();
        EXPECT_EQ(s.State(), c.after);
        EXPECT_EQ(s.Holder(), c.next);
        EXPECT_TRUE(test::LogLines("Err:Machine state").empty());
        // With nobody next this lease is empty, and releasing it has no effect.
        next.Release();
        EXPECT_EQ(s.State(), MachineState::Idle);
        EXPECT_TRUE(s.Acquire(MachineJob::Referencing)) << "the machine is free again";
    }
}

TEST_F(SupervisorTest, TransitionsOutsideTheDiagramAreRefused)
{
    struct Case {
        MachineState from, to;
        bool allowed;
    } cases[] = {
        {MachineState::Idle, MachineState::Held, false},       {MachineState::Idle, MachineState::ToolChange, false},
        {MachineState::Jog, MachineState::Cycle, false},       {MachineState::Referencing, MachineState::Jog, false},
        {MachineState::Cycle, MachineState::Held, true},       {MachineState::Held, MachineState::Cycle, true},
        {MachineState::Cycle, MachineState::Measuring, false}, {MachineState::Alarm, MachineState::Cycle, false},
        {MachineState::Jog, MachineState::Alarm, true},
    };
    // States are set directly, without leases, so only the transition rules decide.
    for (const Case& c : cases) {
        s.Reset();
        LinkReady = true;
        if (c.from != MachineState::Idle) {
            // Held cannot be entered from Idle, as the first row shows, so the path goes through
            // Cycle; Alarm is reached the same way. For Alarm to Cycle the steps are Idle, Cycle,
            // Alarm, then a refused Cycle, and the state stays Alarm.
            if (c.from == MachineState::Held || c.from == MachineState::Alarm) {
                ASSERT_TRUE(s.SetState(MachineState::Cycle, "test"));
            }
            ASSERT_TRUE(s.SetState(c.from, "test")) << MachineStateName(c.from);
        }
        EXPECT_EQ(s.SetState(c.to, "test"), c.allowed) << MachineStateName(c.from) << " -> " << MachineStateName(c.to);
        EXPECT_EQ(s.State(), c.allowed ? c.to : c.from);
    }
}

TEST_F(SupervisorTest, AnAlarmLocksEveryJobUntilAcknowledgedAfterAStandstillRead)
{
    MachineLease cycle = s.Acquire(MachineJob::Cycle);
    // Raised while the cycle still holds the machine; the release that follows must not turn the
    // state to Idle.
    s.RaiseAlarm("test");
    cycle.Release();
    EXPECT_EQ(s.State(), MachineState::Alarm) << "giving the machine back does not clear an alarm";
    std::string why;
    EXPECT_FALSE(s.Acquire(MachineJob::Jog, &why));
    EXPECT_NE(why.find("zablokován"), std::string::npos) << why;
    // The argument tells whether the machine was read as standing still. With false the alarm
    // stays.
    EXPECT_FALSE(s.AcknowledgeAlarm(false));
    EXPECT_EQ(s.State(), MachineState::Alarm);
    EXPECT_TRUE(s.AcknowledgeAlarm(true));
    EXPECT_EQ(s.State(), MachineState::Idle);
    EXPECT_TRUE(s.Acquire(MachineJob::Jog));
}

TEST_F(SupervisorTest, IdleFollowsTheLink)
{
    LinkReady = false;
    // No call changes the state in between: it is worked out from LinkReady at the moment it is
    // asked for.
    EXPECT_EQ(s.State(), MachineState::Disconnected);
    LinkReady = true;
    EXPECT_EQ(s.State(), MachineState::Idle);
}

TEST(Travel, AMoveMayNotLeaveTravelButMayComeBack)
{
    // Travel is X 0 to 300, Y 0 to 200 and Z -50 to 0.
    const Travel t = MachineTravel({300, 200, -50});
    // Tolerance per axis: X 300.005 is 0.005 past the end and still passes, while 301 does not.
    const Osy slack{0.01f, 0.01f, 0.01f};
    struct Case {
        Osy from, to;
        TravelAxis leaves;
    } cases[] = {
        {{10, 10, -10}, {300, 200, -50}, TravelAxis::None},      // corners are inside
        {{10, 10, -10}, {300.005f, 10, -10}, TravelAxis::None},  // the creep of braking
        {{10, 10, -10}, {301, 10, -10}, TravelAxis::X},
        {{10, 10, -10}, {-1, 10, -10}, TravelAxis::X},
        {{10, 10, -10}, {10, 201, -10}, TravelAxis::Y},
        {{10, 10, -10}, {10, -1, -10}, TravelAxis::Y},
        {{10, 10, -10}, {10, 10, 0.5f}, TravelAxis::Z},
        {{10, 10, -10}, {10, 10, -52}, TravelAxis::Z},
        {{10, 10, 2}, {10, 10, 1}, TravelAxis::None},  // back towards travel from above
        {{10, 10, 2}, {10, 10, 3}, TravelAxis::Z},     // further out
        {{10, 10, 2}, {10, 10, -60}, TravelAxis::Z},   // across to the other side
        {{-5, 10, -10}, {-4, 20, -10}, TravelAxis::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoveLeavesTravel(t, c.from, c.to, slack), c.leaves)
            << c.from.x << "," << c.from.y << "," << c.from.z << " -> " << c.to.x << "," << c.to.y << "," << c.to.z;
    // Judges a single point, with no tolerance given: Z 1 is above the upper end, and the corner
    // at 0, 0, 0 counts as inside.
    EXPECT_EQ(OutsideTravel(t, {10, 10, 1}), TravelAxis::Z);
    EXPECT_EQ(OutsideTravel(t, {0, 0, 0}), TravelAxis::None);
}

}  // namespace
}  // namespace mivora
