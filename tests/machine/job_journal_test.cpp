// The job journal: what is written is read back, a torn or damaged journal is never taken
// for a valid one, and a run's end removes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "../core/temp_dir.h"
#include "core/event_log.h"
#include "core/message_port.h"
#include "machine/job_journal.h"

namespace mivora::test {
namespace {

JobState SampleState()
{
    JobState s;
    s.Program = "/data/díl 1.nc";
    s.ProgramSize = 123456;
    s.ProgramTime = 1797500000;
    s.ProgramHash = 0x0123456789abcdefull;
    s.Unit = "A1B2C3D4";
    s.Origin = {60.0f, 60.0f, -20.5f};
    s.Tool = 3;
    s.ToolMeasured = true;
    s.Plane = 18;
    s.Feed = 12.5;
    s.Spindle = 18000;
    s.SpindleDir = 3;
    s.Coolant = true;
    s.RecordSent = 4711;
    s.RecordDone = 4680;
    s.Position = {81.25f, 70.5f, -22.0f};
    return s;
}

void ExpectSame(const JobState& a, const JobState& b)
{
    EXPECT_EQ(a.Program, b.Program);
    EXPECT_EQ(a.ProgramSize, b.ProgramSize);
    EXPECT_EQ(a.ProgramTime, b.ProgramTime);
    EXPECT_EQ(a.ProgramHash, b.ProgramHash);
    EXPECT_EQ(a.Unit, b.Unit);
    EXPECT_EQ(a.Origin, b.Origin);
    EXPECT_EQ(a.Tool, b.Tool);
    EXPECT_EQ(a.ToolMeasured, b.ToolMeasured);
    EXPECT_EQ(a.Plane, b.Plane);
    EXPECT_DOUBLE_EQ(a.Feed, b.Feed);
    EXPECT_EQ(a.Spindle, b.Spindle);
    EXPECT_EQ(a.SpindleDir, b.SpindleDir);
    EXPECT_EQ(a.Coolant, b.Coolant);
    EXPECT_EQ(a.AirBlow, b.AirBlow);
    EXPECT_EQ(a.Laser, b.Laser);
    EXPECT_EQ(a.RecordSent, b.RecordSent);
    EXPECT_EQ(a.RecordDone, b.RecordDone);
    EXPECT_EQ(a.Position, b.Position);
}

TEST(JobJournalTest, WrittenStateReadsBackWhole)
{
    TempDir dir;
    const auto path = JournalPath(dir.Path());
    ASSERT_TRUE(WriteJournal(path, SampleState()));
    JobState read;
    ASSERT_EQ(ReadJournal(path, read), JournalRead::Ok);
    ExpectSame(read, SampleState());
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

// A journal cut anywhere (a write that never finished) or with a changed byte is torn.
TEST(JobJournalTest, CutOrDamagedJournalIsTorn)
{
    TempDir dir;
    const auto path = JournalPath(dir.Path());
    ASSERT_TRUE(WriteJournal(path, SampleState()));
    std::ifstream in(path, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JobState read;
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
        EXPECT_EQ(ReadJournal(path, read), JournalRead::Torn) << "cut at " << cut;
    }
    std::string damaged = whole;
    damaged[damaged.find("done=") + 5] ^= 1;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_EQ(ReadJournal(path, read), JournalRead::Torn);
    std::filesystem::remove(path);
    EXPECT_EQ(ReadJournal(path, read), JournalRead::Missing);
}

// A folder where the journal belongs (made by hand, or left by a copy): the journal cannot be
// read and is never offered, nor can one be written.
TEST(JobJournalTest, AFolderInPlaceOfTheJournalIsUnreadableAndUnwritable)
{
    TempDir dir;
    const auto path = JournalPath(dir.Path());
    std::filesystem::create_directories(path);
    JobState read;
    EXPECT_EQ(ReadJournal(path, read), JournalRead::Torn);
    EXPECT_FALSE(WriteJournal(path, SampleState()));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

class MessageCount : public MsgPresenter {
public:
    uint8_t ShowMsg(const MsgRequest& request) override
    {
        shown.push_back(request);
        return kMsgOk;
    }
    void ShowPlain(const std::string&) override {}
    std::vector<MsgRequest> shown;
};

size_t LoggedCount(const std::string& start)
{
    size_t n = 0;
    for (const std::string& line : TLog::SysLines())
        n += line.find("] " + start) != std::string::npos;
    return n;
}

// A run whose journal cannot be written goes on; the operator learns it once that the job
// cannot be resumed after a failure, not at every write.
TEST(JobJournalTest, ARunWhoseJournalCannotBeWrittenIsToldOnce)
{
    TempDir dir;
    const auto path = JournalPath(dir.Path());
    std::filesystem::create_directories(path);
    auto presenter = std::make_shared<MessageCount>();
    SetMsgPresenter(presenter);
    const size_t logged = LoggedCount("Err:Job journal not written");
    {
        JobJournal journal(path, 1);
        EXPECT_FALSE(journal.Begin(SampleState()));
        for (int i = 0; i < 5; ++i) {
            JobState later = SampleState();
            later.RecordDone = 5000 + i;
            journal.Update(later);
            journal.Flush();
        }
        journal.Abandon("selhala komunikace");
    }
    SetMsgPresenter(nullptr);
    ASSERT_EQ(presenter->shown.size(), 1u);
    EXPECT_EQ(presenter->shown[0].Type, TMsgType::mtWarning);
    EXPECT_EQ(presenter->shown[0].Text,
              "Deník úlohy " + path.string() + " nelze zapsat.\r\nPo selhání nebude možné na úlohu navázat.");
    EXPECT_EQ(LoggedCount("Err:Job journal not written"), logged + 1);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// The disk refuses the journal in the middle of a run (a folder in place of the temporary
// file: no write can be made, as on a full disk). The journal on disk then lags behind the
// run: offered after a failure, its resume would run records a second time. It is removed,
// the operator learns once that the job cannot be resumed, and once the disk takes writes
// again the journal holds the latest state, never an older one.
TEST(JobJournalTest, AJournalThatCannotBeWrittenMidRunIsNeverOfferedBehindTheRun)
{
    TempDir dir;
    const auto path = JournalPath(dir.Path());
    const std::filesystem::path refusing = path.string() + ".tmp";
    auto presenter = std::make_shared<MessageCount>();
    SetMsgPresenter(presenter);
    const size_t logged = LoggedCount("Err:Job journal not written");
    JobState read;
    {
        JobJournal journal(path, 1);
        ASSERT_TRUE(journal.Begin(SampleState()));
        ASSERT_EQ(ReadJournal(path, read), JournalRead::Ok);
        std::filesystem::create_directories(refusing);
        JobState later = SampleState();
        for (int i = 0; i < 5; ++i) {
            later.RecordDone = 5000 + i;
            journal.Update(later);
            journal.Flush();
            EXPECT_EQ(ReadJournal(path, read), JournalRead::Missing) << "a journal behind the run is offered";
        }
        EXPECT_EQ(presenter->shown.size(), 1u);

        std::filesystem::remove(refusing);
        later.RecordDone = 6000;
        journal.Update(later);
        journal.Flush();
        ASSERT_EQ(ReadJournal(path, read), JournalRead::Ok);
        EXPECT_EQ(read.RecordDone, 6000u);

        // Refused again at the run's end: the last word is not an older state.
        std::filesystem::create_directories(refusing);
        later.RecordDone = 6100;
        journal.Update(later);
        journal.Abandon("selhala komunikace");
        EXPECT_EQ(ReadJournal(path, read), JournalRead::Missing);
    }
    SetMsgPresenter(nullptr);
    ASSERT_EQ(presenter->shown.size(), 1u) << "told once per run";
    EXPECT_EQ(presenter->shown[0].Type, TMsgType::mtWarning);
    EXPECT_EQ(presenter->shown[0].Text,
              "Deník úlohy " + path.string() + " nelze zapsat.\r\nPo selhání nebude možné na úlohu navázat.");
    EXPECT_EQ(LoggedCount("Err:Job journal not written"), logged + 1);
}

TEST(JobJournalTest, RunKeepsTheLatestStateAndItsEndRemovesIt)
{
    TempDir dir;
    const auto path = JournalPath(dir.Path());
    {
        JobJournal journal(path, 5);
        ASSERT_TRUE(journal.Begin(SampleState()));
        JobState later = SampleState();
        later.RecordDone = 5000;
        journal.Update(later);
        journal.Abandon("ukončeno obsluhou");
    }
    JobState read;
    ASSERT_EQ(ReadJournal(path, read), JournalRead::Ok);
    EXPECT_EQ(read.RecordDone, 5000u);
    EXPECT_EQ(read.Cause, "ukončeno obsluhou");
    EXPECT_FALSE(read.Started.empty());

    JobJournal next(path, 5);
    ASSERT_TRUE(next.Begin(SampleState()));
    next.Finish();
    EXPECT_EQ(ReadJournal(path, read), JournalRead::Missing);
}

TEST(JobJournalTest, ProgramIdentityChangesWithTheContent)
{
    TempDir dir;
    const std::string file = (dir.Path() / "a.nc").string();
    std::ofstream(file) << "T1\nG0 X0 Y0 Z0\nG1 X10\n";
    uint64_t size1, hash1, size2, hash2;
    int64_t time1, time2;
    ASSERT_TRUE(ProgramIdentity(file, size1, time1, hash1));
    std::ofstream(file, std::ios::trunc) << "T1\nG0 X0 Y0 Z0\nG1 X11\n";  // same size
    ASSERT_TRUE(ProgramIdentity(file, size2, time2, hash2));
    EXPECT_EQ(size1, size2);
    EXPECT_NE(hash1, hash2);
    EXPECT_FALSE(ProgramIdentity((dir.Path() / "missing.nc").string(), size2, time2, hash2));
}

}  // namespace
}  // namespace mivora::test
