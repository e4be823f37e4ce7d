/*
 * Checks how the program folder is chosen and tidied, and what a program start leaves in the
 * shared state, the log and on disk. The folder cases pass a hand-made environment, so of the real
 * surroundings only the current folder matters to them. The start test works on the global RGlob
 * and TLog and resets both before and after, so its values don't reach other tests.
 */
#include "core/program_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/program_start.h"
#include "core/version.h"
#include "temp_dir.h"

namespace mivora {
namespace {

namespace fs = std::filesystem;

// The folder FindProgramDir takes when the process has no home folder to offer.
std::string Resolve(std::string_view option, const std::string& home, const std::string& exeDir)
{
    return FindProgramDir(option, ProgramDirEnvironment{home, "", "", exeDir}).dir;
}

TEST(ProgramDir, OptionBeatsEnvironmentBeatsExecutableFolder)
{
    EXPECT_EQ(Resolve("/opt/a", "/opt/b", "/opt/c"), "/opt/a");
    EXPECT_EQ(Resolve("", "/opt/b", "/opt/c"), "/opt/b");
    EXPECT_EQ(Resolve("", "", "/opt/c"), "/opt/c");
    EXPECT_EQ(Resolve("", "", ""), "");
}

TEST(ProgramDir, ResultIsAbsoluteWithoutTrailingSeparator)
{
    EXPECT_EQ(Resolve("/opt/mivora/", "", ""), "/opt/mivora");
    EXPECT_EQ(Resolve("/opt/./x/../mivora//", "", ""), "/opt/mivora");
    // The root is the one path whose trailing slash stays.
    EXPECT_EQ(Resolve("/", "", ""), "/");
    EXPECT_EQ(Resolve("station", "", ""), (fs::current_path() / "station").string());
}

TEST(ProgramDir, ExecutableFolderIsThisTestsFolder)
{
    // Both sides are made canonical so that a symbolic link in either path can't make the same
    // folder look different.
    EXPECT_EQ(fs::canonical(ExecutableDir()), fs::canonical(MIVORA_BIN_DIR));
}

TEST(ProgramStart, LogsTheRunAndSavesAtOnce)
{
    test::TempDir dir;
    ResetMachineState();
    TLog::Reset();
    // Each value set here differs from what the start must leave: 3 becomes 0, the id becomes
    // eight zeros, and the capacity of 50 becomes 100.
    RGlob.ImedSysLogSave = 3;
    RGlob.IpIdKpx = "A1B2C3D4";
    TLog::SysResize(50);
    StartProgram(dir.String());

    EXPECT_EQ(RGlob.ProgramDir, dir.String());
    EXPECT_EQ(RGlob.IpIdKpx, "00000000");
    EXPECT_EQ(RGlob.ImedSysLogSave, 0);
    EXPECT_EQ(TLog::SysCapacity(), 100);
    const auto lines = TLog::SysLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("] -----["), std::string::npos);
    EXPECT_TRUE(lines[1].ends_with("] Sys:" + VersionLine() + " (" + dir.String() + ")"));
    EXPECT_TRUE(lines[2].ends_with("] Sys:System init Start"));
    EXPECT_TRUE(fs::exists(dir.Path() / "Logs" / "Mivora-00000000.log"));
    ResetMachineState();
    TLog::Reset();
}

}  // namespace
}  // namespace mivora
