// Which program folder a station takes, installed or portable, and the operator's own
// folder made from the shipped files: real folders laid out as a package lays them out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/program_dir.h"
#include "core/program_start.h"
#include "temp_dir.h"

namespace mivora {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text, so a missing file fails the comparisons
// instead of stopping the test.
std::string Read(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Missing parent folders are created and an existing file is replaced. The temporary stream closes
// at the end of the statement, so the text is on disk before the caller goes on.
void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// <root>/usr/bin holds the executables, <root>/usr/share/mivora the shipped files,
// <root>/home is the operator's home folder.
class ProgramDirChoice : public ::testing::Test {
protected:
    // Three files are shipped, which is the count expected when a folder is made. There is no
    // default.cfg among them; tests that need one add it.
    void SetUp() override
    {
        fs::create_directories(Bin());
        Write(Shipped() / "Gcode.gcfg", "shipped dialect");
        Write(Shipped() / "CZHelp" / "CfgCom.htm", "help");
        Write(Shipped() / "Styles" / "default.style", "style");
        fs::create_directories(Home());
    }
    // One test takes away the write permission of this folder, and entries of such a folder cannot
    // be deleted. This runs before root_ is destroyed.
    void TearDown() override { fs::permissions(Bin(), fs::perms::owner_all, fs::perm_options::add); }

    fs::path Root() const { return root_.Path(); }
    fs::path Bin() const { return Root() / "usr" / "bin"; }
    fs::path Shipped() const { return Root() / "usr" / "share" / "mivora"; }
    fs::path Home() const { return Root() / "home"; }
    fs::path UserFolder() const { return Home() / ".local" / "share" / "mivora"; }

    // The values are filled in by position: the MIVORA_HOME and XDG_DATA_HOME settings, the home
    // folder and the executable's folder. Nothing is read from the real environment, so the tests
    // do not depend on the account that runs them.
    ProgramDirEnvironment Environment(const std::string& mivoraHome = "", const std::string& dataHome = "") const
    {
        return {mivoraHome, dataHome, Home().string(), Bin().string()};
    }

private:
    // A new folder for each test, so files made in one do not influence the next.
    test::TempDir root_;
};

TEST_F(ProgramDirChoice, OptionEnvironmentPortableFolderOrTheUsersFolderMadeFromTheShippedFiles)
{
    // The rows show the order of precedence: the option wins over MIVORA_HOME, that wins over a
    // portable folder, and the user's data folder comes last. The last row sets both option and
    // MIVORA_HOME for this reason. A relative XDG_DATA_HOME is passed over in favour of the home
    // folder.
    const struct {
        const char* what;
        bool portable;  // the executable's folder holds default.cfg
        std::string option, mivoraHome, dataHome;
        fs::path expected;
        ProgramDirSource source;
        bool made;  // made from the shipped files, not yet configured
    } cases[] = {
        {"portable", true, "", "", "", Bin(), ProgramDirSource::Portable, false},
        {"installed", false, "", "", "", UserFolder(), ProgramDirSource::UserData, true},
        {"XDG_DATA_HOME", false, "", "", (Root() / "data").string(), Root() / "data" / "mivora",
         ProgramDirSource::UserData, true},
        {"relative XDG_DATA_HOME is no XDG_DATA_HOME", false, "", "", "data", UserFolder(), ProgramDirSource::UserData,
         true},
        {"MIVORA_HOME", true, "", (Root() / "station").string(), "", Root() / "station", ProgramDirSource::Environment,
         false},
        {"MIVORA_HOME, installed", false, "", (Root() / "station").string(), "", Root() / "station",
         ProgramDirSource::Environment, false},
        {"--program-dir", false, (Root() / "other").string(), (Root() / "station").string(), "", Root() / "other",
         ProgramDirSource::Option, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one root, and a folder left by an earlier case would no longer count as
        // newly made.
        fs::remove_all(Home() / ".local");
        fs::remove_all(Root() / "data");
        fs::remove(Bin() / "default.cfg");
        if (c.portable)
            Write(Bin() / "default.cfg", "[Com]\n");

        const ProgramDirStart start = FindProgramDir(c.option, Environment(c.mivoraHome, c.dataHome));
        EXPECT_EQ(start.dir, c.expected.string());
        EXPECT_EQ(start.source, c.source);
        EXPECT_EQ(start.setup.made, c.made);
        // In this table, being newly made and being not configured go together: folders named by
        // the operator or found as portable count as configured even when they do not exist yet.
        EXPECT_EQ(ProgramDirNotConfigured(start.dir), c.made);
        // The help file stands for the copied files; it must not turn up in a folder that was
        // merely chosen.
        EXPECT_EQ(fs::exists(c.expected / "CZHelp" / "CfgCom.htm"), c.made);
        EXPECT_EQ(fs::exists(UserFolder()), c.expected == UserFolder());  // no other folder is made
        if (c.made) {
            // Source and count are checked just for made folders, since nothing is copied in the
            // other cases.
            EXPECT_EQ(start.shippedDir, Shipped().string());
            EXPECT_EQ(start.setup.filesAdded, 3);
            EXPECT_EQ(Read(c.expected / "Gcode.gcfg"), "shipped dialect");
            EXPECT_TRUE(start.setup.error.empty()) << start.setup.error;
        }
    }
}

TEST_F(ProgramDirChoice, AnExecutablesFolderThatCannotBeWrittenIsNoPortableFolder)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "run as root: permission bits do not stop root's writes";
    Write(Bin() / "default.cfg", "[Com]\n");
    fs::permissions(Bin(), fs::perms::owner_write, fs::perm_options::remove);
    // The default.cfg is still there, so the missing write permission alone decides. The search
    // then goes on to the user's folder.
    EXPECT_FALSE(IsPortableProgramDir(Bin().string()));
    EXPECT_EQ(FindProgramDir("", Environment()).dir, UserFolder().string());
}

// A later start (another version, a second program of the package) adds what is missing
// and leaves every file the operator has, changed or not.
TEST_F(ProgramDirChoice, ExistingFilesAreNeverOverwrittenAndMissingOnesAdded)
{
    Write(UserFolder() / "Gcode.gcfg", "operator's dialect");
    Write(UserFolder() / "default.cfg", "operator's machine");
    Write(UserFolder() / "Styles" / "default.style", "operator's style");
    Write(Shipped() / "default.cfg", "a site's machine");

    const ProgramDirStart start = FindProgramDir("", Environment());
    // The folder existed before, so adding a file to it does not count as making it.
    EXPECT_FALSE(start.setup.made);
    EXPECT_EQ(start.setup.filesAdded, 1);
    EXPECT_EQ(Read(UserFolder() / "Gcode.gcfg"), "operator's dialect");
    EXPECT_EQ(Read(UserFolder() / "default.cfg"), "operator's machine");
    EXPECT_EQ(Read(UserFolder() / "Styles" / "default.style"), "operator's style");
    EXPECT_EQ(Read(UserFolder() / "CZHelp" / "CfgCom.htm"), "help");
    // A folder that was not made from the shipped files counts as the operator's own and so as
    // configured.
    EXPECT_FALSE(ProgramDirNotConfigured(start.dir));
}

TEST_F(ProgramDirChoice, AMadeFolderStaysNotConfiguredUntilTheSettingsAreSavedOrImported)
{
    const std::string dir = FindProgramDir("", Environment()).dir;
    // The rest of the test follows how this state ends, so there is no point in going on without
    // it.
    ASSERT_TRUE(ProgramDirNotConfigured(dir));
    // The end of the run writes default.cfg by itself: that is no operator's save.
    Write(UserFolder() / "default.cfg", "defaults saved at the end");
    // The second start finds the folder already there, but it stays not configured. The state
    // therefore cannot be derived from having just made the folder, nor from the presence of
    // default.cfg.
    EXPECT_FALSE(FindProgramDir("", Environment()).setup.made);
    EXPECT_TRUE(ProgramDirNotConfigured(dir));

    MarkProgramDirConfigured(dir);
    EXPECT_FALSE(ProgramDirNotConfigured(dir));
    // A new start must not bring the state back.
    EXPECT_FALSE(ProgramDirNotConfigured(FindProgramDir("", Environment()).dir));
    MarkProgramDirConfigured(dir);  // a second save changes nothing
    EXPECT_FALSE(ProgramDirNotConfigured(dir));
}

// A site's own package may ship the machine's settings: a folder made with them is configured.
TEST_F(ProgramDirChoice, AFolderMadeWithShippedMachineSettingsIsConfigured)
{
    // This has to be in place before the folder is made, because the shipped settings decide
    // whether the new folder starts out configured.
    Write(Shipped() / "default.cfg", "a site's machine");
    const ProgramDirStart start = FindProgramDir("", Environment());
    EXPECT_TRUE(start.setup.made);
    EXPECT_EQ(Read(UserFolder() / "default.cfg"), "a site's machine");
    EXPECT_FALSE(ProgramDirNotConfigured(start.dir));
}

// The simulator lives in <prefix>/lib/mivora and must find the same folder as the station.
TEST_F(ProgramDirChoice, ShippedFilesAreFoundFromBinAndFromLibMivoraOnly)
{
    // Both layouts lead to share/mivora under the same prefix. The lib/mivora folder does not
    // exist yet at this point, so the answer comes from the path and the shipped files, not from
    // the executable's folder itself.
    EXPECT_EQ(ShippedFilesDir(Bin().string()), Shipped().string());
    EXPECT_EQ(ShippedFilesDir((Root() / "usr" / "lib" / "mivora").string()), Shipped().string());
    // An empty answer means that there are no shipped files to copy from.
    EXPECT_EQ(ShippedFilesDir(Root().string()), "");
    EXPECT_EQ(ShippedFilesDir(""), "");

    ProgramDirEnvironment simulator = Environment();
    simulator.exeDir = (Root() / "usr" / "lib" / "mivora").string();
    fs::create_directories(simulator.exeDir);
    // Whichever call runs first makes the folder and the other finds it, and both must name the
    // same one.
    EXPECT_EQ(FindProgramDir("", simulator).dir, FindProgramDir("", Environment()).dir);
}

// Runs a start and returns what it logged. Model and log are global, so both are cleared before
// and after; the lines are copied out before the second clearing.
std::vector<std::string> StartLog(const ProgramDirStart& start)
{
    ResetMachineState();
    TLog::Reset();
    StartProgram(start);
    std::vector<std::string> lines = TLog::SysLines();
    ResetMachineState();
    TLog::Reset();
    return lines;
}

// Compares the end of a line, so the text must run up to the line's end and whatever is in front
// of it does not matter.
bool Logged(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(text); });
}

TEST_F(ProgramDirChoice, TheStartUpLogSaysWhichFolderWhyAndWhetherItIsConfigured)
{
    // This call makes the folder, and the result is kept because a second call would report it as
    // already existing.
    const ProgramDirStart made = FindProgramDir("", Environment());
    const std::string dir = made.dir;
    auto lines = StartLog(made);
    EXPECT_TRUE(Logged(lines, "Sys:Program folder " + dir + " (the user's data folder)"));
    EXPECT_TRUE(Logged(lines, "Sys:Program folder made, 3 shipped files from " + Shipped().string()));
    EXPECT_TRUE(Logged(lines, "Sys:Program folder not configured yet: no connection or referencing at start-up"));
    // The log file lands in the chosen folder, so the folder has to be known before the log is
    // opened.
    EXPECT_TRUE(fs::exists(UserFolder() / "Logs" / "Mivora-00000000.log"));

    // From here on the folder exists and is configured, so the next start names it and its reason
    // but has nothing to report as made.
    MarkProgramDirConfigured(dir);
    lines = StartLog(FindProgramDir("", Environment()));
    EXPECT_TRUE(Logged(lines, "Sys:Program folder " + dir + " (the user's data folder)"));
    EXPECT_FALSE(Logged(lines, "not configured"));
    EXPECT_FALSE(Logged(lines, "shipped files"));

    // A third source of the folder shows that the reason in brackets changes with it.
    lines = StartLog(FindProgramDir("", Environment(Root().string())));
    EXPECT_TRUE(Logged(lines, "Sys:Program folder " + Root().string() + " (MIVORA_HOME)"));
}

TEST_F(ProgramDirChoice, AFolderThatCannotBeMadeIsLogged)
{
    // A plain file blocks the creation of a folder below it, even for root, so this case needs no
    // skip as the permission test does.
    Write(Root() / "data", "a file where the folder belongs");
    const ProgramDirStart start = FindProgramDir("", Environment("", (Root() / "data").string()));
    EXPECT_FALSE(start.setup.made);
    // The chosen path is still returned along with the error, so the start can go on and log both.
    EXPECT_FALSE(start.setup.error.empty());
    EXPECT_TRUE(Logged(StartLog(start), "Err:Program folder " + start.dir + " cannot be made: " + start.setup.error));
}

TEST_F(ProgramDirChoice, TheStartUpLeavesTheMachineAloneOnlyInAFolderNotYetConfigured)
{
    ResetMachineState();
    // SetProgramDir stores the folder in RGlob.ProgramDir, where the later lines and the start-up
    // check find it, so it must follow the reset that empties that field.
    SetProgramDir(FindProgramDir("", Environment()).dir);
    EXPECT_FALSE(StartupMayUseMachine());
    // The text for the operator names the folder, so it is clear which one needs its settings.
    EXPECT_NE(NotConfiguredText(RGlob.ProgramDir).find(UserFolder().string()), std::string::npos);
    // The answer changes without setting the folder again, so it must be worked out at each call
    // and not remembered.
    MarkProgramDirConfigured(RGlob.ProgramDir);
    EXPECT_TRUE(StartupMayUseMachine());
    SetProgramDir(Root().string());  // any folder not made from the shipped files
    EXPECT_TRUE(StartupMayUseMachine());
    ResetMachineState();
}

}  // namespace
}  // namespace mivora
