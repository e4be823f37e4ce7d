// A job whose line went dead mid-cut is resumed from its journal against the same unit: every
// cut of the program is made, the machine ends at the program's end, and nothing below the
// top of the part moves with the spindle off.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

#include "core/com_ports.h"
#include "core/machine_state.h"
#include "cycle_sim.h"
#include "link/connection.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
#include "machine/job_journal.h"
#include "machine/record_kinds.h"
#include "machine/resume_plan.h"
#include "machine/station_session.h"
#include "sim/pty_server.h"
#include "sim/vector_ends.h"

namespace mivora::test {
namespace {

constexpr float kDepth = -1.0f;
constexpr int kCuts = 160;
float CutX(int i)
{
    return 0.5f * float(i);
}
float CutY(int i)
{
    return (i % 2) ? 5.0f : 0.0f;
}

class ResumeTest : public CycleSimTest {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        Connect([](sim::UnitOptions& o) { o.start = {0, 0, 0}; });
        RGlob.RefBodGlob = {20.0f, 20.0f, -10.0f};
        AnswerToolChanges(true);
        file_ = (dir_ / "job.nc").string();
        std::ofstream(file_) << "the program's text stands for its identity\n";
        // A zigzag of many short cuts at depth, spindle and coolant on.
        TGcodeData p;
        std::vector<RGcodeLine> records = {T(1), G0(0, 0, 0), S(10000), M(3), M(8), F(20), G1Z(kDepth)};
        for (int i = 1; i <= kCuts; ++i)
            records.push_back(G1(CutX(i), CutY(i), kDepth));
        records.push_back(G0(CutX(kCuts), 0, 0));
        records.push_back(M(5));
        p.Allocate(records.size());
        for (const RGcodeLine& r : records)
            p.Append(r, IsToolChangeRecord(r) ? "Fréza 3)" : "");
        program_ = std::make_shared<const TGcodeData>(std::move(p));
    }

    // The station's line to the unit goes dead; the unit itself runs on.
    void CutTheLine() { server_->Stop(); }
    // The station starts again and connects to the same unit.
    void Reconnect()
    {
        ComClose();
        LinkReady = false;
        server_ = std::make_unique<sim::PtyServer>(*unit_, sim::PtyServerOptions{ComLinkPath(dir_.string(), 1), 0});
        ASSERT_TRUE(server_->Ok());
        ASSERT_TRUE(KpxConnect(false));
        ASSERT_TRUE(ReadStartPosition());
    }

    std::string file_;
};

TEST_F(ResumeTest, JobResumedAfterTheLineWentDeadMakesEveryCutWithTheSpindleOn)
{
    ASSERT_TRUE(SbtnRunClick(bridge_, program_, file_));
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > 20.0 + CutX(kCuts / 2); }));
    CutTheLine();
    WaitEnd();
    JobState journal;
    ASSERT_EQ(ReadJournal(JournalPath(dir_), journal), JournalRead::Ok);
    EXPECT_EQ(journal.Cause, "selhala komunikace");
    EXPECT_EQ(journal.Tool, 1);
    EXPECT_GT(journal.RecordDone, 10u);
    EXPECT_LT(journal.RecordDone, program_->size());
    ASSERT_TRUE(TickUntil({}, [&] { return unit_->State().queued == 0; }));

    EXPECT_FALSE(journal.Unit.empty());
    EXPECT_EQ(journal.Unit, RGlob.IpIdKpx) << "the journal names the unit the job ran on";

    Reconnect();
    ASSERT_TRUE(ResumeRefusals(journal, true, RGlob.IpIdKpx).empty());
    const std::size_t from = ResumeRecord(*program_, journal.RecordDone, 2);
    // Whatever moves below the part's top does so with the spindle on, once the tool was lifted
    // out of it: the connection stopped the spindle, and the tool leaves its cut straight up.
    std::atomic<bool> watching{true};
    std::atomic<int> cutsWithSpindleOff{0};
    std::thread watcher([&] {
        bool lifted = false;
        while (watching) {
            const sim::UnitState s = unit_->State();
            const double z = unit_->Position()[2];
            lifted = lifted || z > -10.0;
            if (lifted && s.queued > 0 && z < -10.0 - 0.05 && (s.outputs & 1) != 0)
                ++cutsWithSpindleOff;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    ASSERT_TRUE(StartResume(bridge_, program_, journal, from));
    WaitEnd();
    watching = false;
    watcher.join();

    EXPECT_EQ(cutsWithSpindleOff, 0);
    // The tool put in again is named by its own record's comment.
    std::vector<std::string> tools;
    for (const UiCall& call : bridge_.Calls())
        if (call.Name == "ShowTool")
            tools.push_back(call.Args.at(1));
    EXPECT_EQ(tools, (std::vector<std::string>{"Fréza 3", "Fréza 3"}));

    ExpectAt({20.0f + CutX(kCuts), 20.0f, -10.0f});
    EXPECT_EQ(ReadJournal(JournalPath(dir_), journal), JournalRead::Missing) << "a finished job closes its journal";
    // Every cut's end point was reached by a vector of one run or the other.
    const auto ends = sim::ExecutedVectorEnds(unit_->Log(), {0, 0, 0});
    for (int i = 1; i <= kCuts; ++i) {
        const int64_t x = std::llround((20.0 + CutX(i)) * KrNaMm.x);
        const int64_t y = std::llround((20.0 + CutY(i)) * KrNaMm.y);
        const int64_t z = std::llround(-(-10.0 + kDepth) * KrNaMm.z);  // the unit counts Z down
        const bool reached = std::any_of(ends.begin(), ends.end(), [&](const auto& e) {
            return std::llabs(e[0] - x) <= 1 && std::llabs(e[1] - y) <= 1 && std::llabs(e[2] - z) <= 1;
        });
        EXPECT_TRUE(reached) << "cut " << i;
    }
}

TEST_F(ResumeTest, ChangedProgramIsRefused)
{
    JobState journal;
    journal.Program = file_;
    journal.Unit = RGlob.IpIdKpx;
    ASSERT_TRUE(ProgramIdentity(file_, journal.ProgramSize, journal.ProgramTime, journal.ProgramHash));
    EXPECT_TRUE(ResumeRefusals(journal, true, RGlob.IpIdKpx).empty());
    EXPECT_EQ(ResumeRefusals(journal, false, RGlob.IpIdKpx).size(), 1u);
    std::ofstream(file_, std::ios::app) << "G1 X1\n";
    EXPECT_EQ(ResumeRefusals(journal, true, RGlob.IpIdKpx).size(), 1u);
}

// The journal of a job ended at its first tool change, offered on another unit (the program
// folder copied to another station): refused, as is a journal that names no unit at all.
TEST_F(ResumeTest, JournalIsTiedToTheUnitTheJobRanOn)
{
    AnswerToolChanges(false);
    ASSERT_TRUE(SbtnRunClick(bridge_, program_, file_));
    WaitEnd();
    JobState journal;
    ASSERT_EQ(ReadJournal(JournalPath(dir_), journal), JournalRead::Ok);
    EXPECT_TRUE(ResumeRefusals(journal, true, RGlob.IpIdKpx).empty());

    const std::string ranOn = RGlob.IpIdKpx;
    Connect([](sim::UnitOptions& o) { o.identification = "F0E1D2C3"; });
    ASSERT_EQ(RGlob.IpIdKpx, "F0E1D2C3");
    std::vector<std::string> refusals = ResumeRefusals(journal, true, RGlob.IpIdKpx);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], "Úloha běžela na jednotce KPX " + ranOn + ", připojena je jednotka F0E1D2C3.");

    journal.Unit.clear();  // a journal of an older version
    refusals = ResumeRefusals(journal, true, RGlob.IpIdKpx);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], "Deník úlohy neuvádí jednotku KPX, úlohu nelze spojit s tímto strojem.");
}

}  // namespace
}  // namespace mivora::test
