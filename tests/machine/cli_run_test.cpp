// mivora-cli run: a program run headless against the simulated unit, answered from the
// command line, with its summary and exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/machine_params.h"
#include "core/com_ports.h"
#include "core/machine_state.h"
#include "cycle_sim.h"
#include "link/serial_port.h"

namespace mivora::test {
namespace {

namespace fs = std::filesystem;

class CliRunTest : public CycleSimTest {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        if (!fs::exists(fs::path(MIVORA_BIN_DIR) / "mivora-cli"))
            GTEST_SKIP() << "mivora-cli is not built";
        // The parameter file the run reads: short dwells, no park at the end.
        RGlob.Vymena.ParkAfterCyyle = false;
        ASSERT_TRUE(MachineParamSave(RGlob.CfgFileName));
        // The unit alone: the station is the mivora-cli process.
        sim::UnitOptions o;
        o.counterAtPosition = true;
        o.start = {5, 5, 0};
        o.timeScale = 40;
        unit_ = std::make_unique<sim::Unit>(o);
        server_ = std::make_unique<sim::PtyServer>(*unit_, sim::PtyServerOptions{ComLinkPath(dir_.string(), 1), 0});
        ASSERT_TRUE(server_->Ok()) << server_->Error();
        fs::copy_file(fs::path(MIVORA_SOURCE_DIR) / "data" / "Gcode.gcfg", dir_ / "Gcode.gcfg");
        std::ofstream(dir_ / "part.nc") << "T1\nG0 X10 Y10 Z0\nG1 X20 F600\nM0\nG1 Y20\nG0 X30 Y25\n";
    }

    // The unit counts as referenced unless the options say how.
    int Run(const std::string& options, const std::string& reference = "--referenced")
    {
        const std::string command = std::string(MIVORA_BIN_DIR) + "/mivora-cli run " + (dir_ / "part.nc").string() +
                                    " --program-dir " + dir_.string() + " " + reference + " " + options + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return -1;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output_.append(buffer, n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string output_;
};

TEST_F(CliRunTest, RunsTheProgramToItsEnd)
{
    EXPECT_EQ(Run(""), 0) << output_;
    EXPECT_NE(output_.find("výsledek: dokončeno"), std::string::npos) << output_;
    EXPECT_NE(output_.find("záznamů: 7/7"), std::string::npos) << output_;
    EXPECT_NE(output_.find("poloha: X=30.000 Y=25.000 Z=0.000"), std::string::npos) << output_;
    EXPECT_NE(output_.find("Program stop - následuje poslední průchod hladiny."), std::string::npos);
    EXPECT_NE(output_.find("Usr:Menu cycle start"), std::string::npos);  // the log as it goes
    // An ended run has no time left, only the estimate beside the time it took.
    EXPECT_EQ(output_.find("zbývá"), std::string::npos) << output_;
    EXPECT_NE(output_.find("odhad: "), std::string::npos) << output_;
    const sim::Axes p = unit_->Position();
    EXPECT_NEAR(p[0], 30, 0.005);
    EXPECT_NEAR(p[1], 25, 0.005);
}

TEST_F(CliRunTest, EndAtM0StopsAfterTheStopAndFailsTheRun)
{
    EXPECT_EQ(Run("--m0=end --quiet"), 4) << output_;
    EXPECT_NE(output_.find("výsledek: ukončeno obsluhou"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("Usr:Menu cycle start"), std::string::npos);     // --quiet
    EXPECT_NE(output_.find("záznamů: 6/7"), std::string::npos) << output_;  // ended in the cut after M0
    EXPECT_EQ(unit_->Position(), (sim::Axes{0, 0, 0}));                     // "end" parks
}

TEST_F(CliRunTest, RefusesToStartUnreferencedWithoutTheOperatorsWord)
{
    EXPECT_EQ(Run("--quiet", ""), 1) << output_;
    EXPECT_NE(output_.find("Strojem není možné hýbat dokud"), std::string::npos) << output_;
    EXPECT_NE(output_.find("--referenced"), std::string::npos) << output_;  // tells how to go on
    EXPECT_EQ(output_.find("výsledek:"), std::string::npos) << output_;
    EXPECT_EQ(unit_->Position(), (sim::Axes{5, 5, 0}));
}

TEST_F(CliRunTest, RefusesBadArgumentsAndAMissingUnit)
{
    EXPECT_EQ(Run("--intr maybe"), 2);
    server_->Stop();
    EXPECT_EQ(Run("--quiet"), 3);
}

}  // namespace
}  // namespace mivora::test
