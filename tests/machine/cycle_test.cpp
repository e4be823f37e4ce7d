// Programs run by the cycle against the simulated unit: where the machine ends, what the
// operator's stops, answers and overrides do, and what a faulty line does not break.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "cycle_sim.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"
#include "machine/machine_supervisor.h"
#include "machine/motion_math.h"

namespace mivora::test {
namespace {

const Osy kOrigin{20, 20, -10};

// Machine point of a program point.
Osy Machine(const Osy& p)
{
    return {p.x + kOrigin.x, p.y + kOrigin.y, p.z + kOrigin.z};
}

// Lines, arcs in all three planes and rapids, ending with a rapid at (40, 30, 5).
TGcodeData Shapes()
{
    return Program({
        G0(0, 0, 5),
        F(20),
        G1Z(-2),
        G1(10, 0, -2),
        Plane(17),
        Arc(true, {20, 0, -2}, {15, 0, -2}),
        Plane(18),
        Arc(false, {30, 0, -2}, {25, 0, -2}),
        Plane(19),
        Arc(true, {30, 10, -2}, {30, 5, -2}),
        G1(35, 12, -1),
        G0(35, 12, 5),
        G0(40, 30, 5),
    });
}

class CycleTest : public CycleSimTest {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        RGlob.RefBodGlob = kOrigin;
    }
};

TEST_F(CycleTest, ProgramEndsAtItsEndPoint)
{
    Connect();
    Run(Shapes());
    ExpectAt(Machine({40, 30, 5}));
    EXPECT_FALSE(Supervisor().CycleActive());
    EXPECT_FALSE(Supervisor().Moving());
    EXPECT_EQ(WaitCycleEnd().end, CycleEnd::Completed);
    EXPECT_EQ(WaitCycleEnd().processed, program_->size());
    EXPECT_FALSE(PacketModeOn());
    // The hand-back: the next thread starts from where the cycle left the machine.
    const OsyInt end = MmNaKroky(Machine({40, 30, 5}), KrNaMm, 0);
    EXPECT_EQ(LastAbs, end);
    EXPECT_EQ(CountPos, end);
    // Feed mode is armed once, at the first cut after the opening rapid.
    EXPECT_EQ(ExecutedStartingWith("0VK").size(), 1u);
    // The listing ends with the last record and an empty one after it.
    const RListout listing = GcodeListout.Load();
    EXPECT_EQ(listing[1].Line, (*program_)[program_->size() - 1]);
    EXPECT_TRUE(IsEmptyRecord(listing[2].Line));
}

TEST_F(CycleTest, OutputsFollowTheMCodes)
{
    Connect();
    auto outputsAfter = [this](std::initializer_list<RGcodeLine> records) {
        Run(Program(records));
        return unit_->State().outputs;
    };
    EXPECT_EQ(outputsAfter({S(10000), M(3), M(8), M(7)}), 0xF2);        // spindle, coolant, air blow
    EXPECT_EQ(outputsAfter({S(10000), M(3), M(8), M(7), M(9)}), 0xFE);  // coolant and air blow off
    EXPECT_EQ(outputsAfter({M(7), M(9)}), 0xF7);                        // coolant was off: the air blow stays on
    EXPECT_EQ(outputsAfter({M(7), M(14), M(70)}), 0xFD);                // dialect codes: air blow off, laser on
    EXPECT_EQ(outputsAfter({M(70), G0(1, 1, 0)}), 0xFF);                // a rapid switches the laser off
    EXPECT_EQ(outputsAfter({S(10000), M(3), M(5)}), 0xFF);
    EXPECT_EQ(ExecutedStartingWith("7V").back(), "7V0") << "the converter ends at 0";
}

// What a run left on does not stay on for the next one: every start switches the outputs
// off and the converter to 0, whatever the station recorded.
TEST_F(CycleTest, EveryStartSwitchesOffWhatTheLastRunLeftOn)
{
    Connect();
    Run(Program({S(10000), M(3), M(8)}));
    ASSERT_EQ(unit_->State().outputs, 0xFA);
    Run(Program({G0(1, 1, 0)}));
    EXPECT_EQ(unit_->State().outputs, 0xFF);
    EXPECT_EQ(ExecutedStartingWith("7V").back(), "7V0");
}

TEST_F(CycleTest, WithoutPacketsTheSameVectorsReachTheUnit)
{
    Connect();
    Run(Shapes());
    const std::vector<std::string> packed = MovingVectors();
    const Osy end = Machine({40, 30, 5});
    PackEn = false;
    // Back to the start for a second run.
    Connect();
    Run(Shapes());
    EXPECT_EQ(MovingVectors(), packed);
    ExpectAt(end);
}

TEST_F(CycleTest, RapidRisesFirstAndSinksLast)
{
    Connect([](sim::UnitOptions& o) { o.start = {20, 20, -10}; });
    Run(Program({G0(10, 10, -2), G0(0, 0, 5)}));
    // From the start (0, 0, 0) in program coordinates: sinking, so XY first, then Z;
    // then rising, so Z first, then XY.
    EXPECT_EQ(MovingVectors(), (std::vector<std::string>{"L2000,2000", "L0,0,400", "L0,0,-1400", "L-2000,-2000"}));
}

TEST_F(CycleTest, StopInputMidCutLiftsAndContinueFinishesTheCut)
{
    Connect();
    AnswerInterruptions({1});
    ASSERT_TRUE(Start(Program({G0(0, 0, 5), S(12000), M(3), M(8), F(10), G1Z(-2), G1(60, 0, -2), G0(60, 0, 5)})));
    // Halfway through the long cut.
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > kOrigin.x + 20; }));
    unit_->Press(kStopInput);
    WaitEnd();
    ExpectAt(Machine({60, 0, 5}));
    EXPECT_EQ(LogLines("Sys:Interupt Start (Lvl=1)").size(), 1u);
    EXPECT_EQ(LogLines("Sys:intr cause:Intr7").size(), 1u);
    // Lifted to the top, the Stop input alone... then only input 2 armed for the lift.
    EXPECT_FALSE(ExecutedStartingWith("0K").empty());
    EXPECT_FALSE(ExecutedStartingWith("0SW0,00").empty());
    // Spindle and coolant were switched off and came back before the cut resumed.
    EXPECT_EQ(LogLines("Sys:Output=SpindleCW ON Start").size(), 2u);
    EXPECT_EQ(LogLines("Sys:Output=Coolant ON Start").size(), 2u);
    EXPECT_EQ(unit_->State().outputs, 0xFA);  // spindle and coolant on at the end
    const auto resume = ExecutedStartingWith("0G");
    EXPECT_EQ(resume.size(), 1u);
    EXPECT_EQ(RStatus.IntrActive, false);
    EXPECT_EQ(IntrLevel, 0);
}

TEST_F(CycleTest, EndAfterAnInterruptionParksAndEndsTheProgram)
{
    RGlob.Vymena.Parkovani = {5, 6, 0};
    RGlob.Vymena.UsePark = {true, true, true};
    Connect();
    AnswerInterruptions({2});
    ASSERT_TRUE(Start(Program({G0(0, 0, 5), F(10), G1Z(-2), G1(60, 0, -2), G1(60, 60, -2), G0(60, 60, 5)})));
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > kOrigin.x + 20; }));
    unit_->Press(kStopInput);
    WaitEnd();
    ExpectAt({5, 6, 0});
    const CycleSummary s = WaitCycleEnd();
    EXPECT_EQ(s.end, CycleEnd::ByOperator);
    EXPECT_LT(s.processed, program_->size());
    EXPECT_EQ(LogLines("Usr:IntrDg Park").size(), 1u);
    EXPECT_EQ(LogLines("Err:Cycle ended").size(), 0u);  // the operator's end is no failure
    EXPECT_FALSE(ExecutedStartingWith("0MD").empty());
}

TEST_F(CycleTest, OperatorStopHaltsWithHAndContinueResumes)
{
    RGlob.OnIntrUp = false;
    Connect();
    AnswerInterruptions({1});
    ASSERT_TRUE(Start(Program({G0(0, 0, 0), F(10), G1(60, 0, 0), G0(0, 0, 0)})));
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > kOrigin.x + 20; }));
    SbtnCycleStopClick();
    WaitEnd();
    ExpectAt(Machine({0, 0, 0}));
    EXPECT_EQ(ExecutedStartingWith("0H").size(), 1u);
    EXPECT_EQ(LogLines("Sys:Intr cause SW").size(), 1u);
    // Without the lift the machine stays where it stopped; continue sends MU, B and G.
    EXPECT_TRUE(ExecutedStartingWith("0K").empty());
    EXPECT_EQ(ExecutedStartingWith("0G").size(), 1u);
    EXPECT_EQ(bridge_.Count("PreruseniStart"), 1u);
}

TEST_F(CycleTest, FeedAndSpindleOverridesApplyDuringACut)
{
    RGlob.ErrSleep = 1;
    ZmenaPosuvu = 10;
    ZmenaOtacek = 10;
    Connect([](sim::UnitOptions& o) { o.start = {kOrigin.x, kOrigin.y, kOrigin.z}; });
    ASSERT_TRUE(Start(Program({G0(0, 0, 0), S(10000), M(3), F(10), G1(80, 0, 0), M(5)})));
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > kOrigin.x + 10; }));
    SbtnFeedOvrPlusClick();
    ASSERT_TRUE(TickUntil({}, [] { return !Requests().Pending(OperatorRequest::FeedUp); }));
    SbtnFeedOvrPlusClick();
    ASSERT_TRUE(TickUntil({}, [] { return !Requests().Pending(OperatorRequest::FeedUp); }));
    SbtnSpinOvrPlusClick();
    ASSERT_TRUE(TickUntil({}, [] { return !Requests().Pending(OperatorRequest::SpindleUp); }));
    WaitEnd();
    EXPECT_EQ(ExecutedStartingWith("0XM110").size(), 1u);
    EXPECT_EQ(ExecutedStartingWith("0XM120").size(), 1u);
    EXPECT_EQ(unit_->State().overridePercent, 120);
    // 11000 rpm of 24000 is 458 per mille.
    EXPECT_EQ(ExecutedStartingWith("7V458").size(), 1u);
    EXPECT_EQ(bridge_.Count("ShowFeed"), 3u);  // F, and each feed step
    ExpectAt(Machine({80, 0, 0}));
}

TEST_F(CycleTest, DwellCutShortByTheStopInputStartsAgainAfterContinue)
{
    RGlob.OnIntrUp = false;
    Connect();
    AnswerInterruptions({1});
    ASSERT_TRUE(Start(Program({G0(0, 0, 0), Dwell(0.4), G0(5, 0, 0)})));
    ASSERT_TRUE(bridge_.WaitForCount("ShowDwell", 1, std::chrono::seconds(10)));
    unit_->Press(kStopInput);
    WaitEnd();
    EXPECT_EQ(LogLines("Usr:Dwell interupt").size(), 1u);
    EXPECT_EQ(LogLines("Sys:Dwell (0.400)").size(), 2u);  // cut short, then in full
    EXPECT_EQ(LogLines("Sys:Interupt Start (Lvl=1)").size(), 1u);
    ExpectAt(Machine({5, 0, 0}));
}

TEST_F(CycleTest, M0WaitsForTheMessageAndM1StopsLikeTheStopButton)
{
    struct Presenter : MsgPresenter {
        std::vector<std::string> texts;
        uint8_t ShowMsg(const MsgRequest& r) override
        {
            texts.push_back(r.Text);
            return kMsgOk;
        }
        void ShowPlain(const std::string&) override {}
    };
    auto presenter = std::make_shared<Presenter>();
    SetMsgPresenter(presenter);
    RGlob.OnIntrUp = false;
    Connect();
    AnswerInterruptions({1});
    Run(Program({G0(0, 0, 0), M(0), G0(5, 0, 0), M(1), G0(10, 0, 0)}));
    ASSERT_EQ(presenter->texts.size(), 1u);
    EXPECT_EQ(presenter->texts[0], "Program stop - následuje poslední průchod hladiny.");
    EXPECT_EQ(ExecutedStartingWith("0H").size(), 1u);
    EXPECT_EQ(bridge_.Count("PreruseniStart"), 1u);
    ExpectAt(Machine({10, 0, 0}));
    SetMsgPresenter(nullptr);
}

TEST_F(CycleTest, ToolOfAnUnusedLayerIsSkippedWithAllItsRecords)
{
    RGlob.TabLayer[2].Use = false;
    Connect();
    AnswerToolChanges(true);
    Run(Program({T(1), G0(0, 0, 5), G0(10, 0, 5), T(2), G0(20, 20, 5), M(8), Dwell(5), S(20000), G0(30, 30, 5), T(3),
                 G0(40, 0, 5)}));
    EXPECT_EQ(bridge_.Count("VymenaMidStart"), 2u);  // T1 and T3
    EXPECT_EQ(LogLines("Sys:Output=Coolant ON Start").size(), 0u);
    EXPECT_EQ(LogLines("Sys:Dwell").size(), 0u);
    for (const std::string& v : MovingVectors())
        EXPECT_EQ(v.find("2000,4000"), std::string::npos) << v;  // never heads for (20, 20)
    ExpectAt(Machine({40, 0, 5}));
}

// Lost and damaged replies and refusals are repaired by the transport; a request that
// never arrives is too, as long as it is not a frame inside a packet (a packet whose
// start marker is lost reaches the unit as single commands).
TEST_F(CycleTest, LinkFaultsStillExecuteEveryVectorExactlyOnce)
{
    struct Case {
        bool packets;
        double lostRequests;
        uint32_t seed;
    } cases[] = {{true, 0, 7}, {true, 0, 8}, {false, 0.03, 9}};
    CheckSum = true;  // a damaged reply is found only by its checksum
    LinkTiming timing;
    timing.packetReplyLimit = 100;
    timing.discardLimit = 20;
    SetLinkTiming(timing);
    for (const auto& c : cases) {
        PackEn = c.packets;
        Connect();
        Run(Shapes());
        const std::vector<std::string> clean = MovingVectors();
        Connect();
        sim::FaultOptions faults;
        faults.seed = c.seed;
        faults.lostReplyRate = 0.04;
        faults.corruptReplyRate = 0.04;
        faults.busyRate = 0.05;
        faults.lostRequestRate = c.lostRequests;
        unit_->SetFaults(faults);
        Run(Shapes());
        EXPECT_EQ(WaitCycleEnd().end, CycleEnd::Completed);
        EXPECT_GT(unit_->Stats().lostReplies + unit_->Stats().corruptedReplies, 0u);
        const std::vector<std::string> faulty = MovingVectors();
        const auto diverge = std::mismatch(clean.begin(), clean.end(), faulty.begin(), faulty.end());
        EXPECT_TRUE(diverge.first == clean.end() && diverge.second == faulty.end())
            << "seed " << c.seed << ": vector " << (diverge.first - clean.begin()) << " of " << clean.size()
            << ": clean " << (diverge.first == clean.end() ? "-" : *diverge.first) << ", with faults "
            << (diverge.second == faulty.end() ? "-" : *diverge.second);
        ExpectAt(Machine({40, 30, 5}));
    }
}

TEST_F(CycleTest, CommunicationFailureEndsTheRunAndTellsTheOperator)
{
    RGlob.ErrAtempts = 1;  // a dead line is given up sooner
    LinkTiming timing;
    timing.discardLimit = 20;
    SetLinkTiming(timing);
    Connect([](sim::UnitOptions& o) { o.start = {kOrigin.x, kOrigin.y, kOrigin.z}; });
    ASSERT_TRUE(Start(Program({G0(0, 0, 0), F(10), G1(60, 0, 0), G1(60, 60, 0), G0(0, 0, 0)})));
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > kOrigin.x + 10; }));
    sim::FaultOptions dead;
    dead.silent = true;
    unit_->SetFaults(dead);
    WaitEnd();
    const CycleSummary summary = WaitCycleEnd();
    EXPECT_EQ(summary.end, CycleEnd::LinkFailure);
    EXPECT_EQ(LogLines("Err:Cycle ended by communication failure").size(), 1u);
    EXPECT_EQ(LogLines("Sys:MsgDialog Open").size(), 1u);
    EXPECT_FALSE(Supervisor().CycleActive());
    // Nothing shows that the machine stands: it is never said to, and motion is locked.
    EXPECT_FALSE(summary.standing);
    EXPECT_TRUE(LogLines("Sys:MsgDialog Text:Obrábění bylo ukončeno: selhala komunikace s jednotkou KPX. | Stroj stojí")
                    .empty());
    EXPECT_EQ(LogLines("Sys:MsgDialog Text:Obrábění bylo ukončeno na řádku").size(), 1u);
    EXPECT_EQ(Supervisor().State(), MachineState::Alarm);
    EXPECT_FALSE(Supervisor().MayAcquire(MachineJob::Jog));
    EXPECT_NE(RStatus.RefStatus, 2) << "nothing shows the unit kept its counter: referenced no more";
}

// A line that comes back while the station still stops: "H" is repeated until the unit takes
// it, and the spindle goes off once the machine is read standing. Only then does the report
// say that the machine stands.
TEST_F(CycleTest, ALinkThatComesBackStopsTheMachineAndSwitchesTheSpindleOff)
{
    RGlob.ErrAtempts = 1;
    RGlob.TimeLimitCmd = 200;  // the stop is repeated for 2 s
    LinkTiming timing;
    timing.discardLimit = 20;
    SetLinkTiming(timing);
    Connect([](sim::UnitOptions& o) { o.start = {kOrigin.x, kOrigin.y, kOrigin.z}; });
    ASSERT_TRUE(Start(Program({G0(0, 0, 0), S(10000), M(3), F(10), G1(60, 0, 0), G1(60, 60, 0), G0(0, 0, 0)})));
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > kOrigin.x + 10; }));
    ASSERT_EQ(unit_->State().outputs & 1, 0) << "the spindle turns";
    sim::FaultOptions dead;
    dead.silent = true;
    unit_->SetFaults(dead);
    ASSERT_TRUE(TickUntil({}, [] { return !LogLines("Sys:Make safe (cycle ended)").empty(); }));
    unit_->SetFaults({});
    WaitEnd();
    const CycleSummary summary = WaitCycleEnd();
    EXPECT_EQ(summary.end, CycleEnd::LinkFailure);
    EXPECT_TRUE(summary.standing);
    const sim::UnitState s = unit_->State();
    EXPECT_EQ(s.outputs, 0xFF);
    EXPECT_EQ(s.converterPermille, 0);
    EXPECT_EQ(s.queued, 0u);
    EXPECT_EQ(
        LogLines("Sys:MsgDialog Text:Obrábění bylo ukončeno: selhala komunikace s jednotkou KPX. | Stroj stojí").size(),
        1u);
    EXPECT_NE(Supervisor().State(), MachineState::Alarm);
}

TEST_F(CycleTest, StartChecksRefuseInOrder)
{
    struct Case {
        bool link;
        uint8_t data, ref, minmax;
        bool requireRef;
        const char* log;
    } cases[] = {
        {false, 2, 2, 2, true, "Err:KPX is not connected"},
        {true, 1, 2, 2, true, "Err:File is not opened"},
        {true, 2, 1, 2, true, "Err:machine lock (Ref not Ok)"},
        {true, 2, 2, 0, true, "Err:WorkSpace limits exceeded"},
    };
    for (const auto& c : cases) {
        TLog::Reset();
        LinkReady = c.link;
        RStatus.DataStatus = c.data;
        RStatus.RefStatus = c.ref;
        RStatus.MinMaxStatus = c.minmax;
        RGlob.RequireRefmoveOk = c.requireRef;
        EXPECT_FALSE(MachineLock());
        EXPECT_EQ(LogLines("Err:").size(), 1u);
        EXPECT_EQ(LogLines(c.log).size(), 1u) << c.log;
        EXPECT_FALSE(Start(Program({G0(0, 0, 0)})));
        EXPECT_FALSE(Supervisor().CycleActive());
    }
    RStatus.MinMaxStatus = 2;
    RStatus.RefStatus = 0;
    RGlob.RequireRefmoveOk = false;  // unreferenced is allowed then
    EXPECT_TRUE(MachineLock());
}

}  // namespace
}  // namespace mivora::test
