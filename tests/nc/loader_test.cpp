// The loader behind the load dialog: threads, progress, the result handed over on the
// timer tick, errors with their messages, Cancel, and the dump files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "../../bench/nc_program_generator.h"
#include "config/default_config.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_texts.h"
#include "core/recording_presenter.h"
#include "nc/loader.h"
#include "nc_test_util.h"

namespace mivora {
namespace {

// Reads in binary mode so that line ends compare byte for byte. A file that cannot be opened comes
// back as an empty string, not as an error.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Matches a part of a line, so callers can leave out the varying tail, such as a path or a count.
bool LogHas(const std::string& text)
{
    for (const std::string& line : TLog::SysLines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Gives each test fresh global state, an own folder and a presenter that records the messages. A
// test changes settings_ as it needs and then calls Load, which runs one complete load.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMachineState();
        TLog::Reset();
        ResetMsgPort();
        // Must come before CycleName is copied into settings_ below, because the labels are filled
        // in here.
        InitCzech();
        SetMsgPresenter(presenter_);
        // Loads publish their program globally. An empty one is put in place so that a test cannot
        // mistake the program of an earlier test for its own.
        SetLoadedProgram(std::make_shared<const NcProgram>());
        // The process id and the test name keep test processes that run at the same time out of
        // each other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("mivora-loader-" + std::to_string(::getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        settings_.Parser.CycleName = CycleName;
        settings_.Dumps = {true, dir_.string()};
        for (int t = 0; t <= 64; ++t)
            settings_.Analysis.Show[t] = true;
    }

    void TearDown() override
    {
        // The port is global and outlives the fixture, so it is reset while presenter_ still
        // exists.
        ResetMsgPort();
        std::filesystem::remove_all(dir_);
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a loader opens the path.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Starts, waits for the threads and lets the timer tick once.
    LoadTick Load(TLoadData& loader, const std::string& path)
    {
        // Wait only ends the work of the threads. The outcome, with its texts and error message,
        // is delivered by OnTimer, so the tick must come last. Tests read the dump files right
        // after this call, so the dumps must be complete by then too.
        EXPECT_TRUE(loader.Start(path, settings_));
        loader.Wait();
        return loader.OnTimer();
    }

    std::shared_ptr<RecordingPresenter> presenter_ = std::make_shared<RecordingPresenter>();
    std::filesystem::path dir_;
    LoaderSettings settings_;
};

// Thirteen lines with two tools. The arc runs clockwise from X10 to X20 around X15 Y0 with radius
// 5, so its top reaches Y5, and the drilling cycle goes down to Z-2, deeper than the milling at
// Z-1. The extents expected from this program rest on these moves.
constexpr const char* kProgram =
    "%\n(two tools)\nT1 (fréza 3)\nM6\nS12000 M3\nG0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X10\nG2 X20 Y0 I15 J0\n"
    "T2\nG0 X0 Y0 Z5\nG81 X5 Y5 Z-2\nM30\n";

TEST_F(LoaderTest, SuccessHandsTheProgramOver)
{
    // This program does not use tool 9, so a successful load has to clear the flag, not just set
    // those of tools 1 and 2.
    RGlob.TabLayer[9].Data = true;  // from a previous program
    TLoadData loader;
    const std::string path = Write("part.NC", kProgram);
    const LoadTick tick = Load(loader, path);
    EXPECT_EQ(loader.LoadText(), "Nahrávání souboru: " + path);
    EXPECT_EQ(loader.ErrCode(), kLoadOk);
    EXPECT_EQ(tick.Phase, LoadTick::State::Success);
    EXPECT_EQ(tick.InfoText, "- soubor načten OK -");
    EXPECT_EQ(tick.InfoColor, 0xFF00FF00u);
    EXPECT_EQ(tick.CompleteText, "Hotovo celkem: 100 %");
    EXPECT_TRUE(tick.CheckLimits);
    EXPECT_FALSE(tick.CloseDialog);

    const auto program = LoadedProgram();
    EXPECT_EQ(program, loader.Result());
    // LineCnt is the number of records, not of text lines: the log reports 13 lines, but the %
    // line and the line with only a comment give no record.
    EXPECT_EQ(program->GcodeData.size(), static_cast<size_t>(loader.LineCnt()));
    EXPECT_EQ(RStatus.DataStatus, 2);
    EXPECT_TRUE(program->Extents.MinMaxValid);
    // Z-2 is the depth of the cycle. In the maximum, X20 is the end of the arc, Y5 its top and Z5
    // the height of the rapid moves.
    EXPECT_EQ(RGlob.MinWCS, (Osy{0, 0, -2}));
    EXPECT_EQ(RGlob.MaxWCS, (Osy{20, 5, 5}));
    EXPECT_TRUE(RGlob.TabLayer[1].Data);
    EXPECT_TRUE(RGlob.TabLayer[2].Data);
    EXPECT_FALSE(RGlob.TabLayer[9].Data);
    // A comment runs from behind the opening bracket to the end of the line, so the closing
    // bracket stays part of the tool name.
    EXPECT_EQ(RGlob.Tool[1].JmNastroje, "fréza 3)");
    EXPECT_EQ(program->Toolpath.ToolOrder, (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(presenter_->Messages().empty());
    for (const char* line : {"Sys:GcodeFile Load Start=", "dbg:Thread.Load Create", "dbg:Thread.Load Start",
                             "Sys:NC file lines=13", "Sys:NC file space=0", "Sys:GcodeFile Line Counter End lines=",
                             "dbg:errCode=-1", "dbg:Thread.Load End", "Sys:GcodeFile Load End (lines="})
        EXPECT_TRUE(LogHas(line)) << line;
}

TEST_F(LoaderTest, ProgressMeanAndItsText)
{
    // The four parts count equally: (100 + 40 + 0 + 0) / 4 = 35, which goes into the fifth bar and
    // the text.
    const LoadTick tick = TLoadData::LoadingTick({100, 40, 0, 0});
    EXPECT_EQ(tick.Phase, LoadTick::State::Loading);
    EXPECT_EQ(tick.Bars[4], 35.0f);
    EXPECT_EQ(tick.CompleteText, "Hotovo celkem: 35 %");
    EXPECT_EQ(tick.InfoText, "- nahravám soubor -");
    // The mean is 133 / 4 = 33.25, and the text shows it without decimals.
    EXPECT_EQ(TLoadData::LoadingTick({33, 33, 33, 34}).CompleteText, "Hotovo celkem: 33 %");
}

TEST_F(LoaderTest, AutoCloseCountsTimerTicks)
{
    settings_.AutoClose = true;
    // The delay is in seconds and the interval in milliseconds: 1.0 s at 50 ms makes 20 ticks to
    // count down.
    settings_.AutoCloseDelay = 1.0;
    settings_.StatTimInterval = 50;
    TLoadData loader;
    LoadTick tick = Load(loader, Write("part.nc", kProgram));
    EXPECT_EQ(loader.CountToClose(), 20);
    // Load has already used the first tick, which reported the success and left the count at 20.
    // Twenty more ticks bring the total to 21. The bound of 100 ends the loop even if the dialog
    // never asks to close.
    int ticks = 1;
    while (!tick.CloseDialog && ticks < 100) {
        tick = loader.OnTimer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 21);
    EXPECT_TRUE(tick.StopTimer);
    EXPECT_TRUE(LogHas("Sys:LoadDataDg Close (auto)"));
}

// The extension plays no part in how a file is read, and a name without one works as well.
TEST_F(LoaderTest, EveryExtensionLoadsLikeNc)
{
    for (const char* name : {"a.nc", "b.ngc", "c.tap", "d.gcode", "noextension"}) {
        TLoadData loader;
        Load(loader, Write(name, kProgram));
        EXPECT_EQ(loader.ErrCode(), kLoadOk) << name;
        EXPECT_FALSE(LoadedProgram()->GcodeData.empty()) << name;
    }
}

TEST_F(LoaderTest, ToolCheckErrorFailsTheLoadEvenWithoutTheParserCheck)
{
    // With this check off the parser lets the moves before T1 pass, so the error has to come from
    // the check of the tools that follows it.
    settings_.Parser.Config.FirstMoveCheck = false;
    TLoadData loader;
    const LoadTick tick = Load(loader, Write("bad.nc", "G0 X0 Y0 Z0\nG1 X5\nT1\n"));
    EXPECT_EQ(loader.ErrCode(), kErrMotionBeforeTool);
    EXPECT_EQ(tick.Phase, LoadTick::State::Error);
    EXPECT_EQ(tick.InfoText, "- chyba při načítání -");
    EXPECT_EQ(tick.InfoColor, 0xFFFF0000u);
    EXPECT_TRUE(tick.StopTimer);
    EXPECT_EQ(RStatus.DataStatus, 0);
    const auto messages = presenter_->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Chyba při načítání G-kódu\r\nPohyb před výměnou nástroje");
    EXPECT_EQ(messages[0].Type, TMsgType::mtError);
    EXPECT_EQ(messages[0].HelpIndex, 4);
    // Another tick after the error must not send the message a second time.
    loader.OnTimer();
    EXPECT_EQ(presenter_->Messages().size(), 1u);  // shown once
}

// One faulty program and what the load reports for it. The code selects the message, and tmp is
// the number put into it: the tool concerned, or 0 where the message names none.
struct ErrorCase {
    const char* program;
    int32_t code;
    int32_t tmp;
    const char* message;  // after the first line
    int help;
};

TEST_F(LoaderTest, ErrorCodesAndTheirMessages)
{
    // In the first row T3 is followed by a move without X, which gives code 1 with tool 3 in the
    // text; a missing Z gives code 3 instead. In the row of the arc, G2 comes before the G0 that
    // would set the position. An empty file fails as a program without motion.
    const ErrorCase cases[] = {
        {"T3\nG0 Y0 Z0\n", 1, 3,
         "Neúplně definovaný první pojezd po výměně nástroje T3\r\n\r\nMá být např: G0 X30 Y20 Z10\r\n"
         "Nějaká souřadnice chybí.\r\n\r\nChybí souřadnice X",
         1},
        {"T1\nG0 X0 Y0\n", 3, 1,
         "Neúplně definovaný první pojezd po výměně nástroje T1\r\n\r\nMá být např: G0 X30 Y20 Z10\r\n"
         "Nějaká souřadnice chybí.\r\n\r\nChybí souřadnice Z",
         3},
        {"T70\n", 6, 70, "Nástroj T70 mimo povolený rozsah 1-64", 6},
        {"T1\nG1 X0 Y0 Z0\nG2 X1 Y1 I1 J0\nG0 X0 Y0 Z0\n", 7, 0, "Oblouk (G2/G3) před polohou XYZ", 0},
        {"T1\nM3\n", 8, 0, "Nenalezen žádný pohyb stroje", 8},
        {"T4\nG0 X0 Y0 Z0\nG83 X1 Y1 Z-5\n", 9, 4,
         "Cyklus G83 bez platného kroku Q u nástroje T4\r\n\r\nMá být např: G83 X10 Y10 Z-5 Q1\r\n"
         "Krok Q musí být zadán, větší než 0 a ne příliš malý vůči hloubce.",
         0},
        {"", 8, 0, "Nenalezen žádný pohyb stroje", 8},
    };
    // The fixture's presenter collects the messages of all rows, so only the last one belongs to
    // the current program.
    for (const ErrorCase& c : cases) {
        TLoadData loader;
        Load(loader, Write("e.nc", c.program));
        EXPECT_EQ(loader.ErrCode(), c.code) << c.program;
        EXPECT_EQ(loader.ErrTmp(), c.tmp) << c.program;
        const auto messages = presenter_->Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().Text, std::string("Chyba při načítání G-kódu\r\n") + c.message) << c.program;
        EXPECT_EQ(messages.back().HelpIndex, c.help) << c.program;
    }
}

TEST_F(LoaderTest, CountingErrorKeepsThePreviousProgram)
{
    TLoadData loader;
    Load(loader, Write("good.nc", kProgram));
    const auto previous = LoadedProgram();
    // T99 is outside 1-64 and is refused while counting, before there are records to hand over.
    // The previous program and its tool flags therefore stay, but DataStatus drops to 0, so it no
    // longer counts as ready.
    Load(loader, Write("bad.nc", "T99\n"));
    EXPECT_EQ(loader.ErrCode(), kErrToolRange);
    EXPECT_EQ(LoadedProgram(), previous);
    EXPECT_EQ(RStatus.DataStatus, 0);
    EXPECT_TRUE(RGlob.TabLayer[1].Data);
}

TEST_F(LoaderTest, LaterErrorReplacesTheProgramButNotTheRunnableState)
{
    TLoadData loader;
    Load(loader, Write("good.nc", kProgram));
    settings_.Parser.Config.FirstMoveCheck = false;
    // Unlike an error while counting, this one comes when the records exist: both T2 and M3 are
    // published and the tool name is updated. With no motion there is no tool in the order, and
    // DataStatus stays 0.
    Load(loader, Write("nomotion.nc", "T2 (new)\nM3\n"));
    EXPECT_EQ(loader.ErrCode(), kErrNoMotion);
    EXPECT_EQ(LoadedProgram()->GcodeData.size(), 2u);
    EXPECT_EQ(LoadedProgram()->Toolpath.ToolOrderCount(), 0u);
    EXPECT_EQ(RStatus.DataStatus, 0);
    EXPECT_EQ(RGlob.Tool[2].JmNastroje, "new)");
}

TEST_F(LoaderTest, UnreadableAndMissingFiles)
{
    TLoadData loader;
    Load(loader, Write("good.nc", kProgram));
    const auto previous = LoadedProgram();

    // A folder passes the check that Start makes for existence but cannot be read as a file, so
    // the failure comes from the load itself and reaches the user on the tick.
    std::filesystem::create_directory(dir_ / "folder.nc");
    const LoadTick tick = Load(loader, (dir_ / "folder.nc").string());
    EXPECT_EQ(loader.ErrCode(), kErrFileUnreadable);
    EXPECT_EQ(tick.Phase, LoadTick::State::Error);
    EXPECT_NE(presenter_->Messages().back().Text.find("folder.nc nelze přečíst"), std::string::npos);
    EXPECT_EQ(LoadedProgram(), previous);

    // The failed load above left the status at 0. Setting it to 2 shows that a Start which refuses
    // a missing file leaves it alone: no load begins, the tick says Stopped and no error code is
    // set.
    RStatus.DataStatus = 2;
    EXPECT_FALSE(loader.Start((dir_ / "missing.nc").string(), settings_));
    EXPECT_EQ(loader.OnTimer().Phase, LoadTick::State::Stopped);
    EXPECT_EQ(loader.ErrCode(), kLoadRunning);
    EXPECT_EQ(LoadedProgram(), previous);
    EXPECT_EQ(RStatus.DataStatus, 2);
}

TEST_F(LoaderTest, CancelKeepsThePreviousProgram)
{
    TLoadData loader;
    const std::string good = Write("good.nc", kProgram);
    Load(loader, good);
    const auto previous = LoadedProgram();
    const int64_t age = GcodeFileAge;
    std::string big = "T1\nG0 X0 Y0 Z0\n";
    // Enough lines that the first round has a good chance of cancelling while the threads still
    // work.
    for (int i = 0; i < 30000; ++i)
        big += "G1 X" + std::to_string(i % 100) + " Y1\n";
    const std::string path = Write("big.nc", big);
    settings_.Dumps.On = false;

    // Cancelled while it runs, and cancelled after it ended but before the timer saw it.
    for (const bool waitFirst : {false, true}) {
        ASSERT_TRUE(loader.Start(path, settings_));
        if (waitFirst)
            loader.Wait();
        // Cancel decides the outcome even if the load has already succeeded: a result that no tick
        // has taken over is dropped. The Wait after it lets the threads end before the state is
        // compared.
        loader.Cancel();
        loader.Wait();
        EXPECT_FALSE(loader.Running());
        EXPECT_EQ(loader.OnTimer().Phase, LoadTick::State::Stopped);
        EXPECT_EQ(LoadedProgram(), previous);
        EXPECT_EQ(RStatus.DataStatus, 2);
        // Name and age describe the loaded program, so they must go back to those of the good file
        // along with it.
        EXPECT_EQ(GcodeFileName, good);
        EXPECT_EQ(GcodeFileAge, age);
    }
}

// Start may be called while a load runs: the second call drops the first load without a Cancel
// from the caller. After both are gone the loader must still be usable, which the last load shows.
TEST_F(LoaderTest, ANewStartCancelsTheRunningLoad)
{
    std::string big = "T1\nG0 X0 Y0 Z0\n";
    for (int i = 0; i < 30000; ++i)
        big += "G1 X" + std::to_string(i % 100) + "\n";
    TLoadData loader;
    const std::string small = Write("small.nc", kProgram);
    Load(loader, small);
    ASSERT_TRUE(loader.Start(Write("big.nc", big), settings_));
    ASSERT_TRUE(loader.Start(Write("other.nc", big), settings_));
    loader.Cancel();
    EXPECT_EQ(GcodeFileName, small);  // the file of the program still loaded
    const LoadTick tick = Load(loader, small);
    EXPECT_EQ(tick.Phase, LoadTick::State::Success);
    EXPECT_EQ(LoadedProgram()->FileName, small);
}

// Loads the same file twice and expects equal bytes, so nothing that changes between runs, such as
// a time, may get into these dumps.
TEST_F(LoaderTest, DumpFilesAreRepeatableAndCanBeSwitchedOff)
{
    const std::string path = Write("part.nc", kProgram);
    TLoadData loader;
    Load(loader, path);
    const std::string nc = ReadFile(dir_ / "DumpNC.txt");
    const std::string gcl = ReadFile(dir_ / "DumpGCL.txt");
    // T1 is the first record, since the two lines before it give none. DumpNC numbers it from 1
    // and DumpGCL from 0, and DumpGCL writes words that were not given as -9999.000.
    EXPECT_TRUE(nc.starts_with("WorkPtCnt=\nRapidPtCnt=\nN1 T1 ;fréza 3)\nN2 M6\n"));
    EXPECT_NE(gcl.find("N0 CType=2 Code=1 X=-9999.000 Y=-9999.000 Z=-9999.000 I=-9999.000 J=-9999.000 "
                       "K=-9999.000 F=-9999.000 Coment=fréza 3)\n"),
              std::string::npos);
    Load(loader, path);
    EXPECT_EQ(ReadFile(dir_ / "DumpNC.txt"), nc);
    EXPECT_EQ(ReadFile(dir_ / "DumpGCL.txt"), gcl);
    for (const char* name : {"DumpCalc.txt", "DumpSegments.txt", "DumpView.txt"})
        EXPECT_TRUE(std::filesystem::exists(dir_ / name)) << name;

    // The dumps of the loads above are removed first, so that a Dump file found after the last
    // load could only come from that load.
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().filename().string().starts_with("Dump"))
            std::filesystem::remove(entry.path());
    settings_.Dumps.On = false;
    Load(loader, path);
    EXPECT_EQ(loader.ErrCode(), kLoadOk);
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_FALSE(entry.path().filename().string().starts_with("Dump")) << entry.path();
}

// A program of lines lines with a comment on every third line; error adds a line the
// counting pass refuses at its end.
std::string CommentedProgram(int lines, bool error = false)
{
    std::string text = "T1 (first)\nG0 X0 Y0 Z5\n";
    // The remainders by 97 and 89 keep the coordinates small while neighbouring lines still
    // differ, so a lost or swapped record shows in the dumps.
    for (int i = 0; i < lines; ++i)
        text += "G1 X" + std::to_string(i % 97) + " Y" + std::to_string(i % 89) +
                (i % 3 ? "\n" : " (c" + std::to_string(i) + ")\n");
    // T99 is beyond the highest tool number, 64, so the counting pass fails only after reading all
    // the lines before it.
    return text + (error ? "T99\n" : "M30\n");
}

class LoaderDumpTest : public LoaderTest {
protected:
    std::string Dump(const char* name) { return ReadFile(dir_ / name); }
    // The folder holds only the dumps and the programs: no temporary file is left.
    void ExpectOnlyDumpsAndPrograms()
    {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            // The first dot has to be the one of the ending, so a name with another suffix before
            // or after .txt is reported as a leftover.
            EXPECT_TRUE(name.ends_with(".nc") ||
                        (name.starts_with("Dump") && name.ends_with(".txt") && name.find('.') == name.size() - 4))
                << name;
        }
    }
};

TEST_F(LoaderDumpTest, DumpsWrittenDuringThePassAreThoseOfTheRecords)
{
    const std::string path = Write("commented.nc", CommentedProgram(50000));
    // The dumps made during the load are compared with dumps written afterwards from the finished
    // records, once with a single thread and once with enough threads to do the work side by side.
    for (const int threads : {1, 8}) {  // one reader of the pass for each dump, and two for DumpGCL
        settings_.Toolpath.Threads = threads;
        TLoadData loader;
        Load(loader, path);
        ASSERT_EQ(loader.ErrCode(), kLoadOk);
        const std::filesystem::path whole = dir_ / "whole";
        std::filesystem::create_directories(whole);
        const DumpTarget target{true, whole.string()};
        WriteDumpNC(target, loader.Result()->GcodeData, 1);
        WriteDumpGCL(target, loader.Result()->GcodeData, 1);
        // The comparison sits inside EXPECT_TRUE so that a mismatch does not print two texts of
        // 50003 records.
        EXPECT_TRUE(Dump("DumpNC.txt") == ReadFile(whole / "DumpNC.txt"));
        EXPECT_TRUE(Dump("DumpGCL.txt") == ReadFile(whole / "DumpGCL.txt"));
        // Two records come before the loop, so i = 49998 is record 50001. Its X is 49998 % 97 = 43
        // and its Y is 49998 % 89 = 69, and it has a comment because 49998 divides by 3.
        EXPECT_TRUE(Dump("DumpNC.txt")
                        .ends_with("N50001 G1 X43.000 Y69.000 ;c49998)\nN50002 G1 X44.000 Y70.000\nN50003 M30\n"));
        // Has to go before the next round and the check of the folder, which accepts no other
        // entries.
        std::filesystem::remove_all(whole);
    }
    ExpectOnlyDumpsAndPrograms();
}

TEST_F(LoaderDumpTest, OnlyASucceededPassReplacesTheRecordDumps)
{
    TLoadData loader;
    Load(loader, Write("good.nc", kProgram));
    const std::string nc = Dump("DumpNC.txt");
    const std::string gcl = Dump("DumpGCL.txt");

    // An error on the last line: the pass has dumped most of its records by then.
    Load(loader, Write("late-error.nc", CommentedProgram(50000, true)));
    EXPECT_EQ(loader.ErrCode(), kErrToolRange);
    EXPECT_EQ(Dump("DumpNC.txt"), nc);
    EXPECT_EQ(Dump("DumpGCL.txt"), gcl);
    ExpectOnlyDumpsAndPrograms();

    // The cancelled load must leave the dumps of the good program as they were and clear away what
    // it had begun to write.
    ASSERT_TRUE(loader.Start(Write("cancelled.nc", CommentedProgram(50000)), settings_));
    loader.Cancel();
    loader.Wait();
    EXPECT_EQ(Dump("DumpNC.txt"), nc);
    EXPECT_EQ(Dump("DumpGCL.txt"), gcl);
    ExpectOnlyDumpsAndPrograms();

    Load(loader, Write("other.nc", CommentedProgram(10)));
    EXPECT_EQ(loader.ErrCode(), kLoadOk);
    // T1, G0, ten moves and M30 make 13 records. The match at the end also shows that nothing of
    // the longer, failed dumps is left behind.
    EXPECT_TRUE(Dump("DumpNC.txt").ends_with("N13 M30\n"));
    EXPECT_NE(Dump("DumpGCL.txt"), gcl);
    ExpectOnlyDumpsAndPrograms();
}

// The dumps are completed after the load has published its program: a new load started
// meanwhile drops them (or finds them complete), and only the new load's dumps stay.
TEST_F(LoaderDumpTest, ANewLoadTakesOverFromTheDumpsBeingWritten)
{
    const std::string big = Write("commented.nc", CommentedProgram(300000));
    const std::string small = Write("part.nc", kProgram);
    const std::array<const char*, 3> names = {"DumpNC.txt", "DumpGCL.txt", "DumpView.txt"};
    TLoadData loader;
    Load(loader, small);
    std::array<std::string, 3> smallDumps;
    for (size_t k = 0; k < names.size(); ++k)
        smallDumps[k] = Dump(names[k]);
    ASSERT_TRUE(loader.Start(big, settings_));
    // ErrCode leaves kLoadRunning once the result is set, while the dumps of this large program
    // may still be in the making. Calling Wait here would let them finish and miss the overlap
    // with the next Start.
    while (loader.ErrCode() == kLoadRunning)
        std::this_thread::yield();
    ASSERT_EQ(loader.ErrCode(), kLoadOk);
    EXPECT_EQ(Load(loader, small).Phase, LoadTick::State::Success);
    // Had the large load gone on writing after the small one took over, its text would show up
    // here.
    for (size_t k = 0; k < names.size(); ++k)
        EXPECT_EQ(Dump(names[k]), smallDumps[k]) << names[k];
    ExpectOnlyDumpsAndPrograms();
}

TEST_F(LoaderTest, DefaultsForgetTheProgram)
{
    RegisterLoaderDefaults();
    // Registering twice must do no harm: the reset below still works as after a single call.
    RegisterLoaderDefaults();
    TLoadData loader;
    Load(loader, Write("part.nc", kProgram));
    EXPECT_EQ(GcodeFileName, (dir_ / "part.nc").string());
    EXPECT_NE(GcodeFileAge, 0);
    InitDefaultCfg();
    EXPECT_TRUE(GcodeFileName.empty());
    EXPECT_EQ(GcodeFileAge, 0);
    // The reset puts an empty program in place and not a null pointer, so readers can use
    // LoadedProgram without a check.
    EXPECT_TRUE(LoadedProgram()->GcodeData.empty());
}

TEST_F(LoaderTest, ReadersSeeWholeProgramsWhileLoadsRun)
{
    TLoadData loader;
    const std::string path = Write("part.nc", kProgram);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            // The shared pointer keeps this program alive while it is being read, even if a load
            // replaces it in the meantime.
            const auto program = LoadedProgram();
            // A published program is complete: its buffers match its counts.
            for (const TToolSegments& tool : program->Toolpath.ToolSegmentTable) {
                const TLineList& list = tool.Lines[kWorkFeed];
                // A chain of n lines has n + 1 points of three floats each. One chain of 4 lines
                // gives (4 + 1) * 3 = 15 values. A list seen half filled would break this sum.
                ASSERT_EQ(list.Points.size(), static_cast<size_t>(list.LineCount() + list.ChainStarts.size()) * 3);
            }
        }
    });
    for (int i = 0; i < 20; ++i) {
        loader.Start(path, settings_);
        // Polls as the dialog's timer does instead of calling Wait, so programs are published
        // while the reader is running.
        while (loader.OnTimer().Phase == LoadTick::State::Loading)
            std::this_thread::yield();
    }
    // The reader loops until it sees the flag, so join would never return if this came after it.
    stop = true;
    reader.join();
    EXPECT_EQ(loader.ErrCode(), kLoadOk);
}

// A large program is handed from the counting pass to the filling pass as records and its
// display buffers are filled in pieces on several threads: any number of threads gives
// the records of the two passes over the text, and the same buffers and dump files.
TEST_F(LoaderTest, AnyNumberOfThreadsGivesTheSameProgramAndDumps)
{
    const std::string path = Write("threads.nc", bench::NcProgramGenerator(7).Generate(60000));
    // Short segments compared with the size of the program, so that the line list of tool 1 is
    // split into more than ten of them, as checked below.
    settings_.Toolpath.ViewSegmentLength = 1000;
    // The reference is parsed from the text twice, without the loader and its threads.
    const test::ParsedProgram twoPasses = test::ParseProgram(ReadFile(path), settings_.Parser);
    ASSERT_FALSE(twoPasses.Fault.Failed());
    std::shared_ptr<const NcProgram> first;
    std::map<std::string, std::string> firstDumps;
    // The runs without dumps come first, so the program that all later runs are compared with is
    // made with one thread and no dumps.
    for (const bool dumps : {false, true}) {
        for (const int threads : {1, 2, 8}) {
            SCOPED_TRACE("dumps " + std::to_string(dumps) + ", threads " + std::to_string(threads));
            settings_.Dumps.On = dumps;
            settings_.Toolpath.Threads = threads;
            TLoadData loader;
            Load(loader, path);
            ASSERT_EQ(loader.ErrCode(), kLoadOk);
            const auto program = loader.Result();
            if (!first) {
                first = program;
                const TGcodeData& data = program->GcodeData;
                ASSERT_EQ(data.size(), twoPasses.Data.size());
                for (size_t i = 0; i < data.size(); ++i) {
                    ASSERT_EQ(data.Comment(data[i]), twoPasses.Data.Comment(twoPasses.Data[i])) << i;
                    ASSERT_EQ(GcodeLineToText(data, i, 1), GcodeLineToText(twoPasses.Data, i, 1)) << i;
                }
                ASSERT_GT(program->Toolpath.ToolSegmentTable[1].Lines[kWorkFeed].SegCnt(), 10);
            }
            ASSERT_EQ(program->GcodeData.size(), first->GcodeData.size());
            for (size_t i = 0; i < first->GcodeData.size(); ++i)
                ASSERT_TRUE(program->GcodeData[i] == first->GcodeData[i]) << i;
            EXPECT_EQ(program->Toolpath.ToolOrder, first->Toolpath.ToolOrder);
            for (int t = 1; t <= 64; ++t) {
                for (const FeedKind kind : {kWorkFeed, kRapidFeed}) {
                    const TLineList& a = program->Toolpath.ToolSegmentTable[t].Lines[kind];
                    const TLineList& b = first->Toolpath.ToolSegmentTable[t].Lines[kind];
                    ASSERT_EQ(a.PtCnt, b.PtCnt) << t;
                    // Points are compared exactly, without a tolerance: the way the work is split
                    // must not change a single coordinate.
                    ASSERT_TRUE(a.Points == b.Points && a.ChainStarts == b.ChainStarts) << t;
                    ASSERT_EQ(a.SegCnt(), b.SegCnt()) << t;
                    for (int k = 0; k < a.SegCnt(); ++k) {
                        EXPECT_EQ(a.Segment[k].First, b.Segment[k].First);
                        EXPECT_EQ(a.Segment[k].PtsInSegment, b.Segment[k].PtsInSegment);
                        EXPECT_EQ(a.Segment[k].Count, b.Segment[k].Count);
                    }
                }
            }
            if (!dumps)
                continue;
            for (const char* name : {"DumpNC.txt", "DumpGCL.txt", "DumpCalc.txt", "DumpSegments.txt", "DumpView.txt"}) {
                const std::string text = ReadFile(dir_ / name);
                // The first run with dumps, on one thread, sets the expected texts, and the runs
                // with 2 and 8 threads are held against them.
                if (firstDumps.contains(name))
                    EXPECT_TRUE(text == firstDumps[name]) << name;
                else
                    firstDumps[name] = text;
                // ReadFile gives an empty string for a missing file, so without this check dumps
                // missing in every run would count as equal.
                EXPECT_FALSE(text.empty()) << name;
            }
        }
    }
}

}  // namespace
}  // namespace mivora
