// The lead-in of a resumed job against the simulated unit: which tool it brings in, with which
// origin it checks and runs, and how a Stop during it ends the job.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "cycle_sim.h"
#include "machine/cycle_control.h"
#include "machine/job_journal.h"
#include "machine/record_kinds.h"
#include "machine/resume_plan.h"
#include "machine/station.h"
#include "sim/vector_ends.h"

namespace mivora::test {
namespace {

// Two tools; each cuts 1 mm deep along X from its own start.
constexpr std::size_t kToolTwo = 8;      // T2's change record
constexpr std::size_t kToolTwoCut = 12;  // T2's cut along X
const Osy kStationOrigin{20.0f, 20.0f, -10.0f};
// T2 is 20 mm shorter than T1: its origin Z lies 20 mm lower.
const Osy kToolTwoOrigin{20.0f, 20.0f, -30.0f};

class ResumeLeadInTest : public CycleSimTest {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        Connect([](sim::UnitOptions& o) { o.start = {0, 0, 0}; });
        RGlob.RefBodGlob = kStationOrigin;
        AnswerToolChanges(true);
        file_ = (dir_ / "two-tools.nc").string();
        std::ofstream(file_) << "the program's text stands for its identity\n";
        TGcodeData p;
        const std::vector<RGcodeLine> records = {T(1),    G0(0, 0, 0),   S(10000),      M(3),         F(20),
                                                 G1Z(-1), G1(10, 0, -1), G0(10, 0, 0),  T(2),         G0(20, 0, 0),
                                                 M(3),    G1Z(-1),       G1(30, 0, -1), G0(30, 0, 0), M(5)};
        p.Allocate(records.size());
        for (const RGcodeLine& r : records)
            p.Append(r, IsToolChangeRecord(r) ? "Fréza T" + std::to_string(r.Code) : "");
        program_ = std::make_shared<const TGcodeData>(std::move(p));
        ASSERT_TRUE(IsToolChangeRecord((*program_)[kToolTwo]));
    }

    // The journal of a job stopped in T2's section: T2 in the spindle, its origin.
    JobState JournalInToolTwo(std::size_t done) const
    {
        JobState j;
        j.Program = file_;
        EXPECT_TRUE(ProgramIdentity(file_, j.ProgramSize, j.ProgramTime, j.ProgramHash));
        j.Unit = RGlob.IpIdKpx;
        j.Origin = kToolTwoOrigin;
        j.Tool = 2;
        j.Spindle = 10000;
        j.SpindleDir = 3;
        j.Feed = 20;
        j.RecordDone = done;
        j.RecordSent = done + 1;
        return j;
    }

    std::vector<std::string> ToolsShown() const
    {
        std::vector<std::string> tools;
        for (const UiCall& call : bridge_.Calls())
            if (call.Name == "ShowTool")
                tools.push_back(call.Args.at(2));
        return tools;
    }

    // An executed vector ended at machine point `mm` (within a step).
    bool Reached(const Osy& mm) const
    {
        const auto ends = sim::ExecutedVectorEnds(unit_->Log(), {0, 0, 0});
        const int64_t want[3] = {std::llround(mm.x * KrNaMm.x), std::llround(mm.y * KrNaMm.y),
                                 std::llround(-mm.z * KrNaMm.z)};  // the unit counts Z down
        return std::any_of(ends.begin(), ends.end(), [&](const auto& e) {
            return std::llabs(e[0] - want[0]) <= 1 && std::llabs(e[1] - want[1]) <= 1 &&
                   std::llabs(e[2] - want[2]) <= 1;
        });
    }

    std::string file_;
};

// The job stopped right after T2 went in: the resume changes in T2 again (and no other tool)
// and cuts only T2's path, at T2's depth.
TEST_F(ResumeLeadInTest, ResumeAtTheToolChangeBringsInOnlyTheJournalsTool)
{
    const JobState journal = JournalInToolTwo(kToolTwo);
    const std::size_t from = ResumeRecord(*program_, journal.RecordDone, 0);
    ASSERT_EQ(from, kToolTwo);
    ASSERT_TRUE(StartResume(bridge_, program_, journal, from));
    WaitEnd();
    EXPECT_EQ(WaitCycleEnd().end, CycleEnd::Completed);
    EXPECT_EQ(ToolsShown(), std::vector<std::string>{"T2"});
    EXPECT_FALSE(Reached({30.0f, 20.0f, -30.0f})) << "T1 was taken to its last point with T2's origin";
    EXPECT_TRUE(Reached({50.0f, 20.0f, -31.0f}));
    ExpectAt({50.0f, 20.0f, -30.0f});
}

// A resume point in another tool's section is refused before anything moves.
TEST_F(ResumeLeadInTest, ResumePointOfAnotherToolIsRefused)
{
    const JobState journal = JournalInToolTwo(kToolTwoCut);
    EXPECT_FALSE(StartResume(bridge_, program_, journal, 6));
    EXPECT_FALSE(CycleThreadRunning());
    EXPECT_TRUE(MovingVectors().empty());
    const auto lines = TLog::SysLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Err:Resume record 7 is cut by T1") != std::string::npos;
    }));
}

// A Stop while the spindle comes up to speed before the descent, by the Stop button or on the
// cycle panel: the job is the operator's to end, not done; its journal stays for another
// resume, and nothing is left running.
TEST_F(ResumeLeadInTest, StopDuringTheSpindleStartDwellEndsTheJobKeptWithTheSpindleOff)
{
    AnswerInterruptions({2});
    for (const bool button : {true, false}) {
        SCOPED_TRACE(button ? "the Stop button" : "Stop on the cycle panel");
        const JobState journal = JournalInToolTwo(kToolTwoCut);
        bridge_.AnswerTo("ShowDwell", [this, button](const UiCall&) {
            if (RStatus.SpindleActive) {
                if (button)
                    unit_->Press(kStopInput);
                else
                    PostStop();
            }
            return 0;
        });
        ASSERT_TRUE(StartResume(bridge_, program_, journal, kToolTwoCut));
        WaitEnd();
        unit_->Release(kStopInput);
        EXPECT_EQ(WaitCycleEnd().end, CycleEnd::ByOperator);
        JobState kept;
        ASSERT_EQ(ReadJournal(JournalPath(dir_), kept), JournalRead::Ok) << "the job can still be resumed";
        EXPECT_EQ(kept.RecordDone, kToolTwoCut);
        EXPECT_EQ(kept.Tool, 2);
        EXPECT_FALSE(RStatus.SpindleActive);
        EXPECT_NE(unit_->State().outputs & 1, 0) << "the spindle output is still on";
        EXPECT_FALSE(StopPending());
        EXPECT_FALSE(Reached({50.0f, 20.0f, -31.0f})) << "nothing was cut";
    }
}

// The station's own origin puts the program outside the travel; the job's origin does not. The
// resume checks and runs with the job's origin and gives the station its own back at the end.
TEST_F(ResumeLeadInTest, ResumeChecksAndRunsWithTheJournalsOriginAndRestoresTheStations)
{
    const Osy stationOrigin{Limity.x - 10.0f, 20.0f, -10.0f};
    RGlob.RefBodGlob = stationOrigin;
    RGlob.MinWCS = {0.0f, 0.0f, -1.0f};
    RGlob.MaxWCS = {30.0f, 0.0f, 0.0f};
    WorkSpaceCheck();
    ASSERT_EQ(RStatus.MinMaxStatus, 0);

    const JobState journal = JournalInToolTwo(kToolTwoCut);
    ASSERT_TRUE(StartResume(bridge_, program_, journal, kToolTwoCut));
    WaitEnd();
    EXPECT_EQ(WaitCycleEnd().end, CycleEnd::Completed);
    EXPECT_TRUE(Reached({50.0f, 20.0f, -31.0f}));
    ExpectAt({50.0f, 20.0f, -30.0f});
    EXPECT_EQ(RGlob.RefBodGlob, stationOrigin);
    EXPECT_EQ(RStatus.MinMaxStatus, 0) << "the limits indicator follows the station's origin again";
}

// A refused resume leaves the station's origin alone too.
TEST_F(ResumeLeadInTest, RefusedResumeKeepsTheStationsOrigin)
{
    RGlob.MinWCS = {0.0f, 0.0f, -1.0f};
    RGlob.MaxWCS = {30.0f, 0.0f, 0.0f};
    WorkSpaceCheck();
    ASSERT_EQ(RStatus.MinMaxStatus, 2);
    JobState journal = JournalInToolTwo(kToolTwoCut);
    journal.Origin = {Limity.x - 10.0f, 20.0f, -30.0f};  // outside the travel
    EXPECT_FALSE(StartResume(bridge_, program_, journal, kToolTwoCut));
    EXPECT_EQ(RGlob.RefBodGlob, kStationOrigin);
    EXPECT_EQ(RStatus.MinMaxStatus, 2);
}

}  // namespace
}  // namespace mivora::test
