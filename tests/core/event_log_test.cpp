/*
 * Checks the two in-memory rings of TLog, one for system events and one for the command list, and
 * how they reach files in the Logs folder below the program folder. Sys appends a stamped event
 * and may save at once, either during start-up or by the policy set in RGlob. SysSave writes the
 * event ring, and SysLoad merges in the earlier file of the unit named by SetIpIdKpx. TLog and the
 * machine state are global, so the fixture resets both around each test and points the program
 * folder at a temporary directory.
 */
#include "core/event_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/machine_state.h"
#include "core/text_file.h"
#include "temp_dir.h"

namespace mivora {
namespace {

namespace fs = std::filesystem;

// "[hh:nn:ss.zzz] " in front of every system entry.
constexpr size_t kStampLength = 15;

// Drops the stamp so that tests can compare text without depending on the clock. An entry shorter
// than 15 characters makes substr throw std::out_of_range, so unstamped history lines such as "old
// 23" are compared whole.
std::string Event(const std::string& entry)
{
    return entry.substr(kStampLength);
}

std::vector<std::string> Events(const std::vector<std::string>& entries)
{
    std::vector<std::string> events;
    for (const auto& entry : entries)
        events.push_back(Event(entry));
    return events;
}

// Copies each view into a string, since the view need not stay valid once the callback returns.
std::vector<std::string> FileLines(const fs::path& path)
{
    std::vector<std::string> lines;
    ReadTextLines(path, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

class EventLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resets come first because the program folder and the unit set below are themselves
        // global state.
        ResetMachineState();
        TLog::Reset();
        SetProgramDir(dir.String());
        SetIpIdKpx("00000000");
    }
    // Runs before the dir member is destroyed, so the globals are reset while their folder is
    // still in place.
    void TearDown() override
    {
        ResetMachineState();
        TLog::Reset();
    }

    fs::path Logs() const { return dir.Path() / "Logs"; }

    test::TempDir dir;
};

TEST_F(EventLog, EntriesCarryTheTimeAndFirstEntryTheRunSeparator)
{
    // The text FirstEntry is not stored. It becomes a separator line with the date, which the
    // time-only stamps lack.
    TLog::Sys("FirstEntry");
    TLog::Sys("Sys:System init Start");
    const auto lines = TLog::SysLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[\d\d:\d\d:\d\d\.\d{3}\] -----\[\d\d\.\d\d\.\d{4}\]-----)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\[\d\d:\d\d:\d\d\.\d{3}\] Sys:System init Start)")))
        << lines[1];
}

TEST_F(EventLog, EachEventStaysOneLine)
{
    // A CR LF pair counts as one break and becomes a single " | ", and a break at the end is
    // dropped.
    TLog::Sys("Sys:Msg Chyba\r\nDruhy radek\nTreti\r");
    EXPECT_EQ(Events(TLog::SysLines()), std::vector<std::string>{"Sys:Msg Chyba | Druhy radek | Treti"});
}

TEST_F(EventLog, ImmediateSavingRunsFromFirstEntryToSystemInitEnd)
{
    const fs::path file = Logs() / "Mivora-00000000.log";
    // Without FirstEntry this event stays in memory. The first save writes the whole ring, so the
    // file then has three lines: this event, the separator and the init start.
    TLog::Sys("Sys:before the run");
    EXPECT_FALSE(fs::exists(file));

    TLog::Sys("FirstEntry");
    TLog::Sys("Sys:System init Start");
    EXPECT_EQ(FileLines(file).size(), 3u) << "every start-up event is saved at once";

    TLog::Sys("Sys:System init End");
    EXPECT_FALSE(TLog::ImmediateSave());
    EXPECT_EQ(FileLines(file).size(), 3u) << "the event that ends start-up is not saved by itself";
    TLog::Sys("Sys:later");
    // The ring holds five events by now, but the file still has the three from the last save.
    EXPECT_EQ(FileLines(file).size(), 3u);
}

TEST_F(EventLog, TheHundredAndFirstEntryOverwritesTheFirst)
{
    // The default ring has 100 slots, so event 101 takes the place of event 1 and the saved file
    // runs from 2 to 101.
    for (int i = 1; i <= 101; ++i)
        TLog::Sys("Sys:event " + std::to_string(i));
    ASSERT_TRUE(TLog::SysSave());
    const auto saved = FileLines(Logs() / "Mivora-00000000.log");
    ASSERT_EQ(saved.size(), 100u);
    EXPECT_EQ(Event(saved.front()), "Sys:event 2");
    EXPECT_EQ(Event(saved.back()), "Sys:event 101");
}

TEST_F(EventLog, ResizingKeepsEntriesAndOrder)
{
    for (int i = 1; i <= 150; ++i)  // wraps the ring of 100
        TLog::Sys("Sys:event " + std::to_string(i));
    // The ring holds events 51 to 150 and has wrapped, so its oldest entry need not be in the
    // first slot. Growing must keep the entries in order and append behind the newest; the ten
    // events that follow then make 110, from 51 to 160.
    TLog::SysResize(9999);
    EXPECT_EQ(TLog::SysCapacity(), 9999);
    for (int i = 151; i <= 160; ++i)
        TLog::Sys("Sys:event " + std::to_string(i));
    auto events = Events(TLog::SysLines());
    ASSERT_EQ(events.size(), 110u) << "growing must not overwrite old entries while slots are free";
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i], "Sys:event " + std::to_string(51 + i));

    TLog::SysResize(5);  // shrinking keeps the newest
    events = Events(TLog::SysLines());
    EXPECT_EQ(events, (std::vector<std::string>{"Sys:event 156", "Sys:event 157", "Sys:event 158", "Sys:event 159",
                                                "Sys:event 160"}));
    // The ring of five is full again, so event 161 pushes out 156.
    TLog::Sys("Sys:event 161");
    EXPECT_EQ(Event(TLog::SysLines().front()), "Sys:event 157");

    TLog::SysResize(0);  // a ring keeps at least one entry
    EXPECT_EQ(TLog::SysCapacity(), 1);
    TLog::SysResize(2000000000);  // and never grows beyond reason
    EXPECT_LE(TLog::SysCapacity(), 1000000);
}

TEST_F(EventLog, LoadingTheUnitsFileMergesItInFrontOfThisRun)
{
    fs::create_directory(Logs());
    std::vector<std::string> history;
    for (int i = 1; i <= 50; ++i)
        history.push_back("[10:00:00.000] Sys:old " + std::to_string(i));
    ASSERT_TRUE(WriteTextLines(Logs() / "Mivora-A1B2C3D4.log", history));

    TLog::Sys("FirstEntry");  // immediate saving on, as during start-up
    TLog::Sys("Sys:run 1");
    TLog::SysResize(9999);
    // From here on the log path names the file that already holds the 50 old lines. Immediate
    // saving is still on, so a save before SysLoad would overwrite them with the few lines of this
    // run.
    SetIpIdKpx("A1B2C3D4");
    TLog::Sys("Sys:KPX interp adr=0 OK");  // must not replace the unit's history yet
    TLog::SysLoad();

    const auto lines = TLog::SysLines();
    // The 50 old lines come first, then the separator at index 50, the two events of this run and
    // the load message at 53.
    ASSERT_EQ(lines.size(), 54u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 50), history);
    EXPECT_EQ(Event(lines[51]), "Sys:run 1");
    EXPECT_EQ(Event(lines[52]), "Sys:KPX interp adr=0 OK");
    EXPECT_EQ(Event(lines[53]), "Sys:Load SysLog=" + (Logs() / "Mivora-A1B2C3D4.log").string());

    TLog::Sys("Sys:after load");
    EXPECT_EQ(TLog::SysLogPath(), Logs() / "Mivora-A1B2C3D4.log");
    // The merged 54 lines and this event make 55. It is saved at once because "Sys:System init
    // End" has not been logged.
    EXPECT_EQ(FileLines(Logs() / "Mivora-A1B2C3D4.log").size(), 55u);

    TLog::SysLoad();  // the same unit again: its lines are in the ring already
    // The unchanged count also shows that a repeated load adds no second load message.
    EXPECT_EQ(TLog::SysLines().size(), 55u);
}

TEST_F(EventLog, LoadingKeepsTheNewestLinesWhenTheFileIsLargerThanTheRing)
{
    fs::create_directory(Logs());
    std::vector<std::string> history;
    for (int i = 1; i <= 120; ++i)
        history.push_back("old " + std::to_string(i));
    ASSERT_TRUE(WriteTextLines(Logs() / "Mivora-B.log", history));
    TLog::Sys("Sys:run");
    SetIpIdKpx("B");
    // 122 lines compete for 100 slots: 120 old ones, the run event and the load message. The 22
    // oldest drop out, which leaves "old 23" in front.
    TLog::SysLoad();
    const auto lines = TLog::SysLines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.front(), "old 23");
    EXPECT_EQ(Event(lines.back()).substr(0, 16), "Sys:Load SysLog=");
}

TEST_F(EventLog, LoadingWithoutAUnitOnlyLogsTheFailure)
{
    for (const char* id : {"", "00000000"}) {
        // Clears the failure line of the previous identification, so that exactly one line is
        // expected in each round.
        TLog::Reset();
        SetIpIdKpx(id);
        TLog::SysLoad();
        EXPECT_EQ(Events(TLog::SysLines()), std::vector<std::string>{"Err:Load SysLog FAILED, no KPX connected"});
    }
}

TEST_F(EventLog, UnitWithoutSavedFileStartsItsFileFromThisRun)
{
    TLog::Sys("Sys:run");
    SetIpIdKpx("C0FFEE00");
    // A unit without a file is no error: the ring stays as it was and not even a message is added.
    TLog::SysLoad();
    EXPECT_EQ(Events(TLog::SysLines()), std::vector<std::string>{"Sys:run"});
    ASSERT_TRUE(TLog::SysSave());
    EXPECT_EQ(FileLines(Logs() / "Mivora-C0FFEE00.log").size(), 1u);
}

TEST(EventLogPolicy, SavesAfterTheEventsOfItsRow)
{
    // In these rows save 1 reacts to the end of a job list cycle or a cycle start, and save 2 to
    // the end of a tool change or a cycle start. Save 3 leaves the choice to flush: 1 for cycle
    // start, 2 for tool change, 3 for any event. The other values save nothing.
    const struct {
        uint8_t save, flush;
        const char* event;
        bool saves;
    } cases[] = {
        {0, 3, "Sys:Joblist EndCycle", false},
        {1, 0, "Sys:Joblist EndCycle", true},
        {1, 9, "Sys:CycleStart End", true},
        {1, 0, "Sys:ToolChange End", false},
        {2, 0, "Sys:ToolChange End", true},
        {2, 0, "Sys:CycleStart End", true},
        {2, 0, "Sys:other", false},
        {3, 0, "Sys:CycleStart End", false},
        {3, 1, "Sys:CycleStart End", true},
        {3, 1, "Sys:ToolChange End", false},
        {3, 2, "Sys:ToolChange End", true},
        {3, 3, "Sys:anything", true},
        {3, 4, "Sys:CycleStart End", false},
        {4, 3, "Sys:CycleStart End", false},
    };
    // The casts to int make a failure print numbers, since a uint8_t would be streamed as a
    // character.
    for (const auto& c : cases)
        EXPECT_EQ(SysLogPolicySaves(c.save, c.flush, c.event), c.saves)
            << int(c.save) << "/" << int(c.flush) << " " << c.event;
}

TEST_F(EventLog, SaveSysLogEventsNeverTriggerAPolicySave)
{
    // Save 3 with flush 3 saves after any ordinary event, so a file that stays away below is due
    // to the event text alone.
    RGlob.ImedSysLogSave = 3;
    RGlob.ImedSysLogFlush = 3;
    const fs::path file = Logs() / "Mivora-00000000.log";
    TLog::Sys("Sys:first");
    ASSERT_TRUE(fs::exists(file));
    // With the file gone, any further save shows up as a new file.
    fs::remove(file);
    TLog::Sys("Usr:Save SysLog (btn)");
    TLog::Sys("Sys:Save PlcLog");
    EXPECT_FALSE(fs::exists(file));
    TLog::Sys("Sys:next");
    // The two events that caused no save are still in the ring, so the next save writes them too:
    // four lines in all.
    EXPECT_EQ(FileLines(file).size(), 4u);
}

TEST_F(EventLog, CommandListIsWrittenUnderTheRequestedName)
{
    TLog::Create();
    EXPECT_EQ(TLog::ComCapacity(), 1000);
    TLog::Add(";=== Posuv ===");
    TLog::Add(";=== Oblouk ===");
    const auto entries = TLog::ComLines();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(std::regex_match(entries[0], std::regex(R"(\[\d\d:\d\d:\d\d\.\d{3}\];=== Posuv ===)"))) << entries[0];

    ASSERT_TRUE(TLog::Save("Refer-A1B2C3D4.log"));
    EXPECT_EQ(FileLines(Logs() / "Refer-A1B2C3D4.log"), entries);

    // Nul empties the ring but leaves the saved file alone. The next Save under the same name
    // therefore finds the old list and moves it to .bak before writing the new one.
    TLog::Nul();
    EXPECT_TRUE(TLog::ComLines().empty());
    TLog::Add(";=== Rychloposuv ===");
    ASSERT_TRUE(TLog::Save("Refer-A1B2C3D4.log"));
    EXPECT_EQ(FileLines(Logs() / "Refer-A1B2C3D4.log").size(), 1u);
    EXPECT_EQ(FileLines(Logs() / "Refer-A1B2C3D4.bak"), entries) << "the older list is kept";

    // An empty name falls back to List- followed by the current unit identification.
    ASSERT_TRUE(TLog::Save(""));
    EXPECT_TRUE(fs::exists(Logs() / "List-00000000.log"));
}

TEST_F(EventLog, CommandListRingWrapsAndResizes)
{
    TLog::ComResize(3);
    // Five entries in three slots leave 3, 4 and 5.
    for (int i = 1; i <= 5; ++i)
        TLog::Add(std::to_string(i));
    const auto entries = TLog::ComLines();
    ASSERT_EQ(entries.size(), 3u);
    // Command list entries have no blank after the stamp, so their text starts at 14, one earlier
    // than kStampLength.
    EXPECT_EQ(entries[0].substr(14), "3");
    EXPECT_EQ(entries[2].substr(14), "5");
}

TEST_F(EventLog, HostileUnitIdentificationsNeverWriteOutsideLogs)
{
    // The identification arrives over the serial line and becomes part of file names.
    const std::string ids[] = {
        "../../x",      "a/b", "..", "/etc/x", "C:\\x", std::string("\x01\x02\r\n\x7f", 5), std::string(300, 'A'),
        "....//....//y"};
    // The program folder lies one level below the temporary one, so a file written one or two
    // levels above Logs would still be found by the walk below.
    fs::create_directory(dir.Path() / "inner");
    SetProgramDir((dir.Path() / "inner").string());
    for (const std::string& id : ids) {
        SetIpIdKpx(id);
        TLog::SysLoad();
        TLog::Sys("Sys:event");
        EXPECT_TRUE(TLog::SysSave()) << id;
        EXPECT_TRUE(TLog::Save("Refer-" + id + ".log")) << id;
        EXPECT_TRUE(TLog::Save("Last-" + id + ".log")) << id;
    }
    const fs::path logs = dir.Path() / "inner" / "Logs";
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
        if (entry.is_directory()) {
            // Apart from inner and its Logs no folder may appear, so a separator in an
            // identification must not create one.
            EXPECT_TRUE(entry.path() == logs || entry.path() == dir.Path() / "inner") << entry.path();
            continue;
        }
        EXPECT_EQ(entry.path().parent_path(), logs) << entry.path();
        // The identification of 300 characters has to be shortened to keep within this limit.
        EXPECT_LE(entry.path().filename().string().size(), 140u);
        ++files;
    }
    // Expects at least one file per identification, so the checks in the loop cannot pass merely
    // because nothing was written.
    EXPECT_GE(files, std::size(ids));
}

TEST_F(EventLog, MissingOrUnwritableLogsFolderNeverStopsTheCaller)
{
    // A missing Logs folder is made.
    TLog::Sys("Sys:one");
    EXPECT_TRUE(TLog::SysSave());
    EXPECT_TRUE(fs::is_directory(Logs()));

    // A Logs that cannot hold files: the saves fail, logging goes on.
    fs::remove_all(Logs());
    // A regular file now occupies the name Logs, so the folder cannot be created.
    std::ofstream(Logs()) << "not a folder";
    // This turns immediate saving on, so the logging calls themselves also meet the unusable
    // folder.
    TLog::Sys("FirstEntry");
    TLog::Sys("Sys:two");
    EXPECT_FALSE(TLog::SysSave());
    EXPECT_FALSE(TLog::Save("Last-00000000.log"));
    // The failed saves cost no entries: the ring holds "Sys:one", the separator and "Sys:two".
    EXPECT_EQ(TLog::SysLines().size(), 3u);

    // No program folder at all: nothing is written anywhere, not even in the working folder.
    SetProgramDir("");
    EXPECT_FALSE(TLog::SysSave());
    EXPECT_TRUE(TLog::LogsFolder().empty());

    // A program folder that does not exist is not made.
    SetProgramDir((dir.Path() / "missing").string());
    EXPECT_FALSE(TLog::SysSave());
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
}

TEST_F(EventLog, ManyThreadsLoggingAtOnceLoseAndInterleaveNothing)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 400;
    // Room for the 3200 events and ten more, so nothing is overwritten and the exact count below
    // can reveal a lost event.
    TLog::SysResize(kThreads * kEach + 10);
    RGlob.ImedSysLogSave = 2;  // saves after every "ToolChange End" while the others append
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string text = "T" + std::to_string(t) + " #" + std::to_string(i);
                // Rounds 99, 199, 299 and 399 trigger a save, which makes 32 saves across the
                // eight threads.
                TLog::Sys(i % 100 == 99 ? "Sys:ToolChange End " + text : "Sys:" + text);
                TLog::Add(text);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    const auto lines = TLog::SysLines();
    ASSERT_EQ(lines.size(), size_t(kThreads * kEach));
    // Holds the number expected next from each thread. Threads may alternate freely in the log,
    // but a gap, a repeat or a swap within one thread breaks its count.
    std::vector<int> next(kThreads, 0);
    for (const auto& line : Events(lines)) {
        const std::regex pattern(R"(Sys:(ToolChange End )?T(\d) #(\d+))");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, pattern)) << line;
        const int t = std::stoi(m[2]);
        EXPECT_EQ(std::stoi(m[3]), next[t]++) << "each thread's events keep their order";
    }
    ASSERT_TRUE(TLog::SysSave());
    // The file must match the ring line for line, so an earlier save must leave nothing behind in
    // it.
    EXPECT_EQ(FileLines(Logs() / "Mivora-00000000.log"), lines);
    EXPECT_EQ(TLog::ComLines().size(), 1000u);  // the full command list ring
}

}  // namespace
}  // namespace mivora
