// mivora-cli laid out as the package installs it (<prefix>/bin, <prefix>/share/mivora) and
// started by a user who never ran it: its program folder is made in the user's data
// folder from the shipped files and stays unconfigured, so no command moves the machine.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_run.h"

namespace {

namespace fs = std::filesystem;

using mivora::test::CliRun;

class InstalledCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mivora::test::CliBuilt(MIVORA_BIN_DIR))
            GTEST_SKIP() << "mivora-cli is not built";
        std::string pattern = (fs::temp_directory_path() / "mivora-installed-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "usr" / "bin");
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "usr" / "share");
        fs::copy_file(fs::path(MIVORA_BIN_DIR) / "mivora-cli", root_ / "usr" / "bin" / "mivora-cli");
        fs::copy(fs::path(MIVORA_SOURCE_DIR) / "data", root_ / "usr" / "share" / "mivora", fs::copy_options::recursive);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    CliRun Run(const std::string& arguments) const
    {
        return mivora::test::RunCli((root_ / "usr" / "bin").string(), arguments, true,
                                    "HOME=" + (root_ / "home").string() + " XDG_DATA_HOME= MIVORA_HOME=");
    }
    fs::path UserFolder() const { return root_ / "home" / ".local" / "share" / "mivora"; }

    fs::path root_;
};

TEST_F(InstalledCli, AFreshUserGetsAFolderFromTheShippedFilesThatMovesNothing)
{
    const CliRun check = Run("selfcheck");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("program folder: " + UserFolder().string() + "\n"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("  not yet configured:"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("Gcode.gcfg   present"), std::string::npos) << check.output;
    EXPECT_TRUE(fs::is_regular_file(UserFolder() / "CZHelp" / "CfgCom.htm"));
    EXPECT_TRUE(fs::is_regular_file(UserFolder() / "samples" / "obrys.nc"));
    EXPECT_FALSE(fs::exists(root_ / "usr" / "bin" / "Logs"));  // nothing written beside the executable

    const CliRun ref = Run("ref");
    EXPECT_EQ(ref.exitCode, 3) << ref.output;
    EXPECT_NE(ref.output.find("Stroj ještě není nastaven: složka programu " + UserFolder().string()), std::string::npos)
        << ref.output;

    // The machine's own settings put in by hand, the mark removed: the folder is the machine's.
    std::ofstream(UserFolder() / "default.cfg", std::ios::binary) << "[Communication]\r\n ComPort=9\r\n";
    fs::remove(UserFolder() / "not-configured");
    const CliRun configured = Run("ref");
    EXPECT_EQ(configured.output.find("Stroj ještě není nastaven"), std::string::npos) << configured.output;
    EXPECT_NE(configured.output.find("COM9"), std::string::npos) << configured.output;
    EXPECT_EQ(Run("selfcheck").output.find("not yet configured"), std::string::npos);
}

}  // namespace
