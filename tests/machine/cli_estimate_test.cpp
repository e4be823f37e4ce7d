// mivora-cli estimate and load: where the estimated run starts, and the load's summary
// not held back by the estimate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine/job_journal.h"
#include "support/cli_run.h"

namespace mivora::test {
namespace {

namespace fs = std::filesystem;

class CliEstimate : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CliBuilt(MIVORA_BIN_DIR))
            GTEST_SKIP() << "mivora-cli is not built";
        dir_ = fs::temp_directory_path() / ("mivora-cli-estimate-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A rapid to the work, then one stroke: the rapid's length depends on the start.
        file_ = (dir_ / "part.nc").string();
        std::ofstream(file_, std::ios::binary) << "T1\nM3\nG0 X100 Y100 Z-5\nG1 X120 F5\nM30\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    CliRun Cli(const std::string& command, const std::string& options = "")
    {
        return RunCli(MIVORA_BIN_DIR, command + " " + file_ + " " + options + " --program-dir " + dir_.string(), true);
    }

    // The estimate's seconds from its JSON.
    double Seconds(const std::string& options)
    {
        const CliRun run = Cli("estimate", "--json " + options);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const size_t at = run.output.find("\"seconds\": ");
        if (at == std::string::npos) {
            ADD_FAILURE() << run.output;
            return -1;
        }
        return std::strtod(run.output.c_str() + at + 11, nullptr);
    }

    fs::path dir_;
    std::string file_;
};

// --from, else the journal's last position, else the park position; --origin moves the
// program as run's does.
TEST_F(CliEstimate, StartsWhereTheMachineIsKnownToStand)
{
    const double fromPark = Seconds("");
    const double fromWork = Seconds("--from 100,100,-5");
    EXPECT_LT(fromWork, fromPark - 1);  // no rapid of 141 mm
    EXPECT_DOUBLE_EQ(Seconds("--from 0,0,0"), fromPark);
    EXPECT_LT(Seconds("--origin 50,0,0 --from 150,100,-5"), Seconds("--from 150,100,-5") - 0.2);  // no 50 mm rapid first

    JobState job;
    job.Program = file_;
    job.Position = {100, 100, -5};
    fs::create_directories(JournalPath(dir_).parent_path());
    ASSERT_TRUE(WriteJournal(JournalPath(dir_), job));
    EXPECT_DOUBLE_EQ(Seconds(""), fromWork);
    EXPECT_NE(Cli("estimate").output.find("start: [100.0, 100.0, -5.0] (journal)"), std::string::npos);
    EXPECT_DOUBLE_EQ(Seconds("--from 0,0,0"), fromPark);
}

TEST_F(CliEstimate, RefusesAStartThatIsNotAMachinePoint)
{
    for (const char* bad : {"--from 1,2", "--from 1,2,3", "--origin x,0,0"})
        EXPECT_EQ(Cli("estimate", bad).exitCode, 2) << bad;
}

// The summary alone, unless the estimate is asked for; then it follows the summary.
TEST_F(CliEstimate, LoadPrintsTheEstimateOnlyWhenAskedAfterTheSummary)
{
    const CliRun plain = Cli("load");
    EXPECT_EQ(plain.exitCode, 0) << plain.output;
    EXPECT_EQ(plain.output.find("estimate:"), std::string::npos) << plain.output;
    const CliRun asked = Cli("load", "--estimate");
    EXPECT_EQ(asked.exitCode, 0) << asked.output;
    const size_t summary = asked.output.find("tool order:"), estimate = asked.output.find("estimate:");
    ASSERT_NE(estimate, std::string::npos) << asked.output;
    EXPECT_LT(summary, estimate) << asked.output;
    EXPECT_NE(Cli("load", "--json --estimate").output.find("\"estimate\": {\"seconds\": "), std::string::npos);
}

}  // namespace
}  // namespace mivora::test
