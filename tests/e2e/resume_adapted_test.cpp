// A program of another sender run adapted (--adapt) and killed is resumed from its journal
// with the same adaptation; once its file has changed, the adapted text is another and the
// job is not resumed.
#include "cli_process.h"

namespace mivora {
namespace {

class ResumeAdaptedTest : public CliProcessTest {
protected:
    // No tool word, the first rapid over two lines, feeds in mm/min.
    std::string Program() const override
    {
        std::string p = "G21 G90\nG0 X10 Y10\nZ0\nM3 S2000\nG1 Z-1 F1200\n";
        for (int i = 1; i <= 100; ++i)
            p += "G1 X" + std::to_string(10 + i) + " Y" + std::to_string(i % 2 ? 15 : 10) + "\n";
        return p + "G0 Z0\nM5\nM2\n";
    }
    double TimeScale() const override { return 20.0; }
    void SetUp() override
    {
        CliProcessTest::SetUp();
        Vreteno.StartDwell = 0.2;
        Vreteno.StopDwell = 0.1;
        ASSERT_TRUE(MachineParamSave(RGlob.CfgFileName));
    }
    void RunAndKill()
    {
        Start("run part.nc --referenced --adapt");
        ASSERT_TRUE(WaitWorking(true)) << Read(dir_ / "out.txt");
        ASSERT_EQ(kill(pid_, SIGKILL), 0);
        WaitExit(5s);
        const auto limit = Clock::now() + 20s;
        while (unit_->State().queued > 0 && Clock::now() < limit)
            std::this_thread::sleep_for(10ms);
        ASSERT_NE(Read(dir_ / "Logs" / "Job.journal").find("adapted=tool,first_rapid,feed_mm_min"), std::string::npos)
            << Read(dir_ / "Logs" / "Job.journal");
    }
};

TEST_F(ResumeAdaptedTest, TheJobIsResumedWithTheSameAdaptation)
{
    RunAndKill();
    Start("--yes resume --referenced");
    EXPECT_EQ(WaitExit(60s), 0) << Read(dir_ / "out.txt");
    EXPECT_NE(Read(dir_ / "out.txt").find("program přizpůsoben jako při přerušeném běhu"), std::string::npos)
        << Read(dir_ / "out.txt");
}

TEST_F(ResumeAdaptedTest, AChangedAdaptedProgramIsNotResumed)
{
    RunAndKill();
    std::ofstream(dir_ / "part.nc", std::ios::app) << "G0 X20\n";
    Start("--yes resume --referenced");
    EXPECT_EQ(WaitExit(30s), 1);
    EXPECT_NE(Read(dir_ / "out.txt").find("Přizpůsobený program"), std::string::npos) << Read(dir_ / "out.txt");
}

}  // namespace
}  // namespace mivora
