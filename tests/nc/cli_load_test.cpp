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

CliRun RunCli(const std::string& arguments)
{
    return mivora::test::RunCli(MIVORA_BIN_DIR, arguments, false);
}

class CliLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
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

}  // namespace
