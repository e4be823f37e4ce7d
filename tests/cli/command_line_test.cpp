// mivora-cli's command line: what it refuses (exit code 2 with the reason and the usage)
// and that every command works in the program folder the global option chose.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_run.h"

namespace {

namespace fs = std::filesystem;

using mivora::test::CliRun;

// environment: assignments put before the command ("MIVORA_HOME=/x").
CliRun RunCli(const std::string& arguments, const std::string& environment = "")
{
    return mivora::test::RunCli(MIVORA_BIN_DIR, arguments, true, environment);
}

// A program folder whose parameter file sets COM9, which leads nowhere.
class CliCommandLine : public ::testing::Test {
protected:
    // Builds a fresh folder for each test, so files that one test rewrites or logs it leaves
    // cannot affect another.
    void SetUp() override
    {
        if (!mivora::test::CliBuilt(MIVORA_BIN_DIR))
            GTEST_SKIP() << "mivora-cli is not built";
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer, and
        // pattern holds the real folder name only after the call.
        std::string pattern = (fs::temp_directory_path() / "mivora-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // COM9 differs from what a run without this file would be expected to show, so its
        // appearance in the output points to this folder.
        std::ofstream(dir_ / "default.cfg", std::ios::binary) << "[Communication]\r\n ComPort=9\r\n";
        fs::create_directories(dir_ / "ports");
        // A dangling link: the name COM9 exists in the ports folder, but opening it fails, so no
        // command can reach real hardware through it.
        fs::create_symlink(dir_ / "no-such-device", dir_ / "ports" / "COM9");
        std::ofstream(dir_ / "part.nc") << "T1\nG0 X1 Y1 Z0\nG1 X2 F100\n";
    }
    void TearDown() override
    {
        // Also runs after a skipped SetUp, when dir_ is still empty and there is nothing to
        // remove. The error code overload keeps a failed removal from throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path dir_;
};

// Each case pairs a faulty command line with the text that must explain it. An option is not
// accepted as the value of the one before it (--intr --quiet), and a shortened name is not
// completed (--program). An origin must be exactly three plain numbers: four values, an empty
// middle one, the product -20*2 and the exponent 1E1 are all refused.
TEST_F(CliCommandLine, RefusesBadCommandLinesWithTheReasonAndTheUsage)
{
    const struct {
        std::string arguments;
        std::string reason;
    } cases[] = {
        {"", "usage: mivora-cli"},
        {"bogus", "unknown command \"bogus\""},
        {"--program-dir", "--program-dir needs a value"},
        {"--program-dir=", "--program-dir needs a value"},
        {"--yes=1 version", "--yes takes no value"},
        {"version extra", "unexpected argument \"extra\""},
        {"config --program", "unknown option --program"},
        {"config --gcode --gcode", "--gcode given twice"},
        {"load", "missing argument"},
        {"load a.nc b.nc", "unexpected argument \"b.nc\""},
        {"run part.nc --orgin 60,60,-20 --referenced", "unknown option --orgin"},
        {"run part.nc --referenced --intr", "--intr needs a value"},
        {"run part.nc --referenced --intr --quiet", "--intr needs a value"},
        {"run part.nc --referenced --intr maybe", "--intr: continue or end expected"},
        {"run part.nc --referenced --tool=", "--tool needs a value"},
        {"run part.nc --referenced --origin 60,60,-20,5", "--origin: three plain numbers"},
        {"run part.nc --referenced --origin=60,60,-20*2", "--origin: three plain numbers"},
        {"run part.nc --referenced --origin 60,60", "--origin: three plain numbers"},
        {"run part.nc --referenced --origin 60,60,1E1", "--origin: three plain numbers"},
        {"run part.nc --referenced --origin 60,60,20", "--origin: three plain numbers"},  // Z works below 0
        {"run part.nc --referenced --origin 60,,-20", "--origin: three plain numbers"},
        {"run part.nc --ref --referenced", "--ref and --referenced exclude each other"},
        {"run part.nc --quiet=yes --referenced", "--quiet takes no value"},
        {"measure 3", "sensor 1 or 2 expected"},
        {"measure", "missing argument"},
        {"send", "missing argument"},
        {"send 0P4 --com 0", "--com: a port number 1..255 expected"},
        {"connect --baud=9", "--baud: a rate index 0..8 expected"},
        {"connect --checksum", "--checksum needs a value"},
        {"detect --max-port x", "--max-port: a port count 1..255 expected"},
    };
    for (const auto& c : cases) {
        // The folder comes from the environment here, so that the arguments under test stay
        // exactly as listed and even the empty line can be tried.
        const CliRun run = RunCli(c.arguments, "MIVORA_HOME=" + dir_.string());
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("usage: mivora-cli"), std::string::npos) << c.arguments;
        EXPECT_EQ(run.output.find("KPX jednotka"), std::string::npos) << c.arguments;  // refused before connecting
    }
}

// One bad value must not spoil the rest of the file: KrNaMmX=0 is refused and 200 stays in force,
// while VmaxY=400 from the same section is taken over.
TEST_F(CliCommandLine, ConfigShowsTheRefusedValuesAndWhatIsKept)
{
    // Opening the stream truncates the file from SetUp, so the COM9 setting is gone in this test.
    std::ofstream(dir_ / "default.cfg", std::ios::binary) << "[Mechanics]\r\n KrNaMmX=0\r\n VmaxY=400\r\n";
    const CliRun run = RunCli("config --program-dir " + dir_.string());
    // A refused value is reported but is not a failure of the command.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("Err:MachineParam KrNaMmX=0 refused"), std::string::npos) << run.output;
    // The leading space and the line end make the match exact: 2000 or a longer parameter name
    // would not pass.
    EXPECT_NE(run.output.find(" KrNaMmX=200\r\n"), std::string::npos);
    EXPECT_NE(run.output.find(" VmaxY=400\r\n"), std::string::npos);
}

// A folder where the job journal belongs is a journal that cannot be read: said in words
// and with the exit code of a damaged journal, never an abort.
TEST_F(CliCommandLine, AFolderInPlaceOfTheJournalIsReportedAsUnreadable)
{
    // Creates Logs too, and puts a directory exactly where the journal file would be opened.
    fs::create_directories(dir_ / "Logs" / "Job.journal");
    // Showing the journal ends with 2, resuming from it with 5. As 2 is also the code of a refused
    // command line, the message checked below is what tells the two apart.
    const struct {
        std::string arguments;
        int exitCode;
    } cases[] = {{"journal", 2}, {"--yes resume --referenced", 5}};
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.arguments + " --program-dir " + dir_.string());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("Deník úlohy nelze přečíst nebo je poškozený, navázání není možné."),
                  std::string::npos)
            << c.arguments << "\n"
            << run.output;
    }
    // Neither command may delete or replace what it could not read.
    EXPECT_TRUE(fs::is_directory(dir_ / "Logs" / "Job.journal"));
}

// Runs eleven command lines with the option in front and again behind, 22 runs in all. No
// environment is passed, so the folder can be known only from the option.
TEST_F(CliCommandLine, EveryCommandWorksInTheFolderOfTheGlobalOptionWhereverItStands)
{
    const struct {
        std::string arguments;
        std::string shows;  // what proves the folder's parameter file was read
    } cases[] = {
        {"version", ""},
        {"selfcheck", "program folder: " + dir_.string()},
        {"config", "ComPort=9"},
        {"config --gcode", dir_.string() + "/Gcode.gcfg"},
        {"connect", "COM9"},
        {"detect --max-port 1", ""},
        {"send 0P4", "ports/COM9"},
        {"load " + (dir_ / "part.nc").string(), "result: 0 (OK)"},
        {"ref", "COM9"},
        {"measure 1", "COM9"},
        {"run " + (dir_ / "part.nc").string() + " --referenced", "COM9"},
    };
    for (const bool before : {true, false}) {
        for (const auto& c : cases) {
            // Clears the log of the previous run; otherwise the existence check at the end would
            // pass on an old file.
            fs::remove_all(dir_ / "Logs");
            const std::string option = "--program-dir " + dir_.string();
            const CliRun run = RunCli(before ? option + " " + c.arguments : c.arguments + " " + option);
            // Only a refused command line is ruled out. Commands that need the port may fail with
            // another code, since COM9 leads nowhere.
            EXPECT_NE(run.exitCode, 2) << c.arguments << "\n" << run.output;
            // An empty text is found in any output, so for version and detect the log file below
            // is the actual proof of the folder.
            EXPECT_NE(run.output.find(c.shows), std::string::npos) << c.arguments << "\n" << run.output;
            EXPECT_TRUE(fs::exists(dir_ / "Logs" / "Mivora-00000000.log")) << c.arguments;
        }
    }
}

}  // namespace
