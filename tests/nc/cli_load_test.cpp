// mivora-cli load: the whole loader headless, its summary and its exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_run.h"

namespace {

namespace fs = std::filesystem;

using mivora::test::CliRun;

// Runs the built mivora-cli on small programs and checks its exit code and pieces of its printed
// output. Each test writes its files to a temporary directory through CliLoad and passes that
// directory as --program-dir, which is also where the dumps appear. File names and options are
// joined into one unquoted argument string. The tests expect exit code 0 for a loaded program, 1
// for a refused one and 2 for a missing file.
CliRun RunCli(const std::string& arguments)
{
    return mivora::test::RunCli(MIVORA_BIN_DIR, arguments, false);
}

class CliLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before dir_ is set. TearDown still runs, and removing an empty
        // path does nothing.
        if (!mivora::test::CliBuilt(MIVORA_BIN_DIR))
            GTEST_SKIP() << "mivora-cli is not built";
        dir_ = fs::temp_directory_path() / ("mivora-cli-load-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }

    fs::path dir_;
};

TEST_F(CliLoad, PrintsTheSummaryAsJsonAndWritesTheDumps)
{
    const std::string file = Write("part.nc", "T2 (drill \"3\")\nG0 X1 Y2 Z3\nG1 X5\nM30\n");
    const CliRun run = RunCli("load " + file + " --json --program-dir " + dir_.string());
    EXPECT_EQ(run.exitCode, 0);
    // The work length is X1 to X5, and the single rapid only sets the start point, so it adds no
    // rapid vertices. The tool name keeps the comment's closing bracket, and its quotes must come
    // out escaped.
    for (const char* part : {"\"errCode\": 0", "\"records\": 4", "\"min\": [1.0, 2.0, 3.0]", "\"max\": [5.0, 2.0, 3.0]",
                             "\"toolOrder\": [2]", "\"name\": \"drill \\\"3\\\")\"", "\"workLength\": 4.0",
                             "\"workVertices\": 2", "\"vertices\": {\"work\": 2, \"rapid\": 0}"})
        EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
    EXPECT_TRUE(fs::exists(dir_ / "DumpView.txt"));
}

TEST_F(CliLoad, LoadErrorsExitNonZero)
{
    const CliRun bad = RunCli("load " + Write("bad.nc", "T65\n") + " --json --program-dir " + dir_.string());
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("\"errCode\": 6"), std::string::npos);
    EXPECT_NE(bad.output.find("Nástroj T65 mimo povolený rozsah 1-64"), std::string::npos);
    EXPECT_EQ(RunCli("load " + (dir_ / "missing.nc").string() + " --program-dir " + dir_.string()).exitCode, 2);
}

// Programs of other senders: refused as they are, but told what --adapt would assume; with
// --adapt loaded from the adapted text, the assumptions printed.
TEST_F(CliLoad, AdaptsAProgramOfAnotherSenderOnlyWhenAsked)
{
    // This program names no tool, spreads its first rapid over two lines (X0 Y0, then Z5) and
    // gives feeds in mm/min. Those are the three assumptions expected below, in that order.
    const std::string file = Write("fusion.nc", "G21 G90\nG0 X0 Y0\nZ5\nS10000 M3\nG1 Z-1 F300\nX20 F1200\nM30\n");
    const std::string dir = " --program-dir " + dir_.string();
    const CliRun plain = RunCli("load " + file + dir);
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_NE(plain.output.find("s volbou --adapt by se program přizpůsobil"), std::string::npos) << plain.output;
    EXPECT_NE(plain.output.find("předpoklad [tool]"), std::string::npos) << plain.output;
    EXPECT_EQ(plain.output.find("result: 0"), std::string::npos);

    const CliRun adapted = RunCli("load " + file + " --adapt" + dir);
    EXPECT_EQ(adapted.exitCode, 0) << adapted.output;
    for (const char* part : {"program přizpůsoben (adapted: tool,first_rapid,feed_mm_min)", "předpoklad [first_rapid]",
                             "result: 0 (OK)", "tool order: T1", "extents: [0.0, 0.0, -1.0] .. [20.0, 0.0, 5.0]"})
        EXPECT_NE(adapted.output.find(part), std::string::npos) << part << "\n" << adapted.output;
    const CliRun json = RunCli("load " + file + " --adapt --json" + dir);
    EXPECT_NE(json.output.find("\"adapted\": \"tool,first_rapid,feed_mm_min\""), std::string::npos) << json.output;
    // The estimate command has to accept --adapt too, as it would otherwise meet the same refusal
    // as the plain load.
    const CliRun estimate = RunCli("estimate " + file + " --adapt" + dir);
    EXPECT_EQ(estimate.exitCode, 0) << estimate.output;
    EXPECT_NE(estimate.output.find("estimate:"), std::string::npos);
}

TEST_F(CliLoad, AdaptRefusesWhatWouldBeReadOtherwiseNamingConstructAndLine)
{
    const std::string file = Write("home.nc", "G0 X0 Y0 Z5\nG28 G91 Z0\nM3\nG1 Z-1 F60\n");
    const CliRun run = RunCli("load " + file + " --adapt --program-dir " + dir_.string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("přizpůsobení odmítnuto [G28] řádek 2"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("program přizpůsoben"), std::string::npos);
}

// The station's own programs load as they always did, --adapt or not; one whose feeds are in
// mm/min is flagged, and adapted only with --adapt.
TEST_F(CliLoad, DialectProgramsLoadAsTheyAreAndMinuteFeedsAreFlagged)
{
    const std::string dir = " --program-dir " + dir_.string();
    const std::string own = Write("own.nc", "T1\nG0 X0 Y0 Z5\nM3\nG1 Z-1 F20\nG1 X10\nM30\n");
    const CliRun before = RunCli("load " + own + " --json" + dir);
    const CliRun with = RunCli("load " + own + " --json --adapt" + dir);
    EXPECT_EQ(with.exitCode, 0);
    // Cuts the output from the time field to its end, because the time may differ between two
    // runs; whatever is printed after it is not compared. If the field is missing, erase throws
    // and the test fails.
    const auto withoutTime = [](std::string text) { return text.erase(text.find("\"seconds\"")); };
    EXPECT_EQ(withoutTime(with.output), withoutTime(before.output));
    EXPECT_EQ(with.output.find("adapted"), std::string::npos);

    // Taken as mm/s, F1200 is far above the F20 of the program before; taken as mm/min it is 20
    // mm/s. Without --adapt this gives a warning and a hint, and the load still succeeds.
    const std::string minutes = Write("minutes.nc", "T1\nG0 X0 Y0 Z5\nM3\nG1 Z-1 F300\nG1 X10 F1200\nM30\n");
    const CliRun flagged = RunCli("load " + minutes + dir);
    EXPECT_EQ(flagged.exitCode, 0);
    EXPECT_NE(flagged.output.find("varování: Posuv programu F1200.0 mm/s"), std::string::npos) << flagged.output;
    EXPECT_NE(flagged.output.find("předpoklad [feed_mm_min]"), std::string::npos) << flagged.output;
    const CliRun adapted = RunCli("load " + minutes + " --adapt" + dir);
    EXPECT_NE(adapted.output.find("adapted: feed_mm_min"), std::string::npos) << adapted.output;
    // Warned once, for the program as written; the adapted one reads its feeds in mm/min.
    const size_t warning = adapted.output.find("varování");
    // This check has to come first: if the word were absent, warning + 1 would wrap to 0 and the
    // search below would pass for the wrong reason.
    EXPECT_NE(warning, std::string::npos);
    EXPECT_EQ(adapted.output.find("varování", warning + 1), std::string::npos) << adapted.output;
}

}  // namespace
