/*
 * Checks how the text of Gcode.gcfg becomes settings, first line by line on a local RConfig, then
 * as whole files read into the global Config. For the whole files a fixture points the program
 * folder at a temporary one, where each test puts its file before it calls LoadGcodeConfig. The
 * outcome is then read from Config, from the event log and from a presenter that records messages
 * instead of showing them. These three are shared by the whole process, so the fixture sets them
 * up before each test, and it puts Config back and takes the presenter out afterwards.
 */
#include "nc/gcode_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/message_texts.h"

namespace mivora {
namespace {

// Pairs one line of the file with a condition on the settings after it. For a line that must be
// ignored or refused, the condition names the default, since nothing else was applied before.
struct LineCase {
    const char* line;
    std::function<bool(const RConfig&)> holds;
};

TEST(ApplyGcodeConfigLine, FollowsTheKeyValueAndQuoteRules)
{
    // The cases fix the reading rules by example: a comma serves as decimal point, 1/25.4 is a
    // quotient, a space before the equals sign spoils the key, and 7.9 is cut to 7. For the
    // switch, any text other than "true" in either case turns it off, the empty one included.
    const LineCase cases[] = {
        {"NasobitelSouradnic='25,4'", [](const RConfig& c) { return c.NasobitelSouradnic == 25.4; }},
        {"NasobitelSouradnic='1/25.4'", [](const RConfig& c) { return c.NasobitelSouradnic == 1 / 25.4; }},
        {"NasobitelSouradnic = '2'", [](const RConfig& c) { return c.NasobitelSouradnic == 1.0; }},
        {"nasobitelsouradnic='2'", [](const RConfig& c) { return c.NasobitelSouradnic == 1.0; }},
        {"NasobitelSouradnic='2' ; palce", [](const RConfig& c) { return c.NasobitelSouradnic == 2.0; }},
        // Every program would load as one point at 0, 0, 0.
        {"NasobitelSouradnic='0'", [](const RConfig& c) { return c.NasobitelSouradnic == 1.0; }},
        {"NasobitelSouradnic='0,0'", [](const RConfig& c) { return c.NasobitelSouradnic == 1.0; }},
        {"NasobitelRychlosti='-1'", [](const RConfig& c) { return c.NasobitelRychlosti == 1.0; }},
        {"NasobitelRychlosti='60'", [](const RConfig& c) { return c.NasobitelRychlosti == 60.0; }},
        {"NasobitelOtacek='abc'", [](const RConfig& c) { return c.NasobitelOtacek == 1.0; }},
        {"NasobitelOtacek='1E-2'", [](const RConfig& c) { return c.NasobitelOtacek == 0.01; }},
        {"NasobitelProdlev='0,001'", [](const RConfig& c) { return c.NasobitelProdlev == 0.001; }},
        {"LaserOn='7.9'", [](const RConfig& c) { return c.LaserOn == 7; }},
        {"LaserOff='x'", [](const RConfig& c) { return c.LaserOff == 71; }},
        {"OfukOn='15", [](const RConfig& c) { return c.OfukOn == 13; }},  // no closing quote: empty
        {"OfukOff=\"15\"", [](const RConfig& c) { return c.OfukOff == 14; }},
        {"OfukOff=x15'", [](const RConfig& c) { return c.OfukOff == 15; }},  // any opening character is skipped
        {"OfukOff", [](const RConfig& c) { return c.OfukOff == 14; }},
        {"ChlazeniOff='7'", [](const RConfig& c) { return c.ChlazeniOff == 9; }},
        {"Extenze='*.tap'", [](const RConfig& c) { return c.Extenze == "*.tap"; }},
        {"Extenze=''", [](const RConfig& c) { return c.Extenze.empty(); }},
        {"KontrolaPoVymene='true'", [](const RConfig& c) { return c.FirstMoveCheck; }},
        {"KontrolaPoVymene='TRUE'", [](const RConfig& c) { return c.FirstMoveCheck; }},
        {"KontrolaPoVymene='yes'", [](const RConfig& c) { return !c.FirstMoveCheck; }},
        {"KontrolaPoVymene='1'", [](const RConfig& c) { return !c.FirstMoveCheck; }},
        {"KontrolaPoVymene=''", [](const RConfig& c) { return !c.FirstMoveCheck; }},
        {"FirstMoveCheck='false'", [](const RConfig& c) { return c.FirstMoveCheck; }},
    };
    for (const auto& c : cases) {
        // Starts from the defaults each time, so no case leans on the one before. The search at
        // position 0 is a test for how the line begins: only the cases '0' and '0,0' match, and
        // just these two must return false.
        RConfig cfg;
        // Only the refused zero multiplier is reported; other refused values pass silently.
        EXPECT_EQ(ApplyGcodeConfigLine(cfg, c.line), std::string(c.line).rfind("NasobitelSouradnic='0", 0) != 0)
            << c.line;
        EXPECT_TRUE(c.holds(cfg)) << c.line;
    }
}

// Answers each message with OK at once, so a load is not held up waiting for an operator. Plain
// texts are dropped, so the counts in the tests cover ShowMsg requests alone.
class RecordingPresenter : public MsgPresenter {
public:
    uint8_t ShowMsg(const MsgRequest& request) override
    {
        shown.push_back(request);
        return kMsgOk;
    }
    void ShowPlain(const std::string&) override {}
    std::vector<MsgRequest> shown;
};

class LoadGcodeConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMachineState();
        ResetMsgPort();
        TLog::Reset();
        // The tests compare the Czech wording, so these texts have to be in place before a load
        // can report anything.
        InitCzech();
        dir_ = std::filesystem::temp_directory_path() / ("mivora_gcfg_" + std::to_string(::getpid()));
        // Clears what an earlier test or an aborted run with the same process number left, as a
        // leftover Gcode.gcfg would spoil the missing-file test.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SetProgramDir(dir_.string());
        presenter_ = std::make_shared<RecordingPresenter>();
        SetMsgPresenter(presenter_);
        Config.LaserOn = 99;  // left from an earlier load
    }
    void TearDown() override
    {
        SetMsgPresenter(nullptr);
        SetProgramDir("");
        std::filesystem::remove_all(dir_);
        // Config is global and outlives the fixture, so values loaded here would otherwise reach
        // whatever test runs next.
        Config = RConfig{};
    }
    // Binary mode keeps line ends and raw bytes as given. The stream closes at the end of the
    // statement, so the file is complete when the load reads it.
    void Write(const std::string& bytes) const { std::ofstream(dir_ / "Gcode.gcfg", std::ios::binary) << bytes; }
    static bool Logged(const std::string& event)
    {
        // Compares only the end of each log line, so text in front of the event does not matter.
        // The length is tested first, because the subtraction would wrap for a line shorter than
        // the event.
        for (const auto& line : TLog::SysLines())
            if (line.size() >= event.size() && line.compare(line.size() - event.size(), event.size(), event) == 0)
                return true;
        return false;
    }

    std::filesystem::path dir_;
    std::shared_ptr<RecordingPresenter> presenter_;
};

TEST_F(LoadGcodeConfigTest, AppliesTheLinesInOrderOverTheDefaults)
{
    // LaserOn comes three times: 60 is replaced by 61, and the unreadable 'x' leaves 61 in place.
    // Neither that value nor the unknown key brings up a message.
    Write(
        "NasobitelSouradnic='25,4'\r\nLaserOn='60'\r\nLaserOn='61'\r\nLaserOn='x'\r\nNeznamy='1'\r\n"
        "KontrolaPoVymene='false'\r\n");
    LoadGcodeConfig();
    RConfig expected;
    expected.NasobitelSouradnic = 25.4;
    expected.LaserOn = 61;
    expected.FirstMoveCheck = false;
    EXPECT_EQ(Config, expected);
    EXPECT_TRUE(Logged("Sys:Load Gcode.gcfg OK"));
    EXPECT_TRUE(presenter_->shown.empty());
}

TEST_F(LoadGcodeConfigTest, TheShippedFileIsTheDefaultsWrittenOut)
{
    std::filesystem::copy_file(MIVORA_SOURCE_DIR "/data/Gcode.gcfg", dir_ / "Gcode.gcfg");
    std::ifstream shipped(dir_ / "Gcode.gcfg", std::ios::binary);
    // The comparison is byte for byte, so a changed default, key or line end needs the same change
    // in data/Gcode.gcfg.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shipped), {}), GcodeConfigText(RConfig{}));
    EXPECT_TRUE(LoadGcodeConfig());
    EXPECT_EQ(Config, RConfig{});
    EXPECT_TRUE(Logged("Sys:Load Gcode.gcfg OK"));
}

TEST_F(LoadGcodeConfigTest, WrittenSettingsLoadBack)
{
    RConfig cfg;
    cfg.NasobitelSouradnic = 1 / 25.4;
    cfg.NasobitelProdlev = 0.00001;
    cfg.Extenze = "*.tap";
    cfg.OfukOff = 55;
    cfg.FirstMoveCheck = false;
    Write(GcodeConfigText(cfg));
    EXPECT_TRUE(LoadGcodeConfig());
    // 1/25.4 has no exact decimal form, so the value read back may differ in its last digits. Once
    // found close enough it is overwritten with the original, and the full comparison then demands
    // that all the other settings match exactly.
    EXPECT_NEAR(Config.NasobitelSouradnic, cfg.NasobitelSouradnic, 1e-15);
    Config.NasobitelSouradnic = cfg.NasobitelSouradnic;
    EXPECT_EQ(Config, cfg);
}

TEST_F(LoadGcodeConfigTest, AMissingFileKeepsTheDefaultsAndTellsTheOperator)
{
    EXPECT_FALSE(LoadGcodeConfig());
    EXPECT_EQ(Config, RConfig{});
    EXPECT_TRUE(Logged("Err:Gcode.Gcfg not found"));
    EXPECT_FALSE(Logged("Sys:Load Gcode.gcfg OK"));
    // Has to stop the test when nothing was shown, as the lines below read the first entry.
    ASSERT_EQ(presenter_->shown.size(), 1u);
    EXPECT_EQ(presenter_->shown[0].Text, "Gcode.gcfg nenalezen, pouzity def. hodnoty");
    EXPECT_EQ(presenter_->shown[0].Type, TMsgType::mtError);
    EXPECT_EQ(presenter_->shown[0].HelpIndex, 9);
    EXPECT_EQ(presenter_->shown[0].HelpText.rfind("Soubor s nastavením vstupu G kódů gcode.gcfg", 0), 0u);
}

// A zero coordinate multiplier is refused and the operator is told which line and key, the
// value before it stays; the other lines still apply.
TEST_F(LoadGcodeConfigTest, AZeroCoordinateMultiplierIsRefusedNamingTheLineAndKey)
{
    Write("NasobitelSouradnic='25,4'\r\nNasobitelSouradnic='0'\r\nLaserOn='60'\r\n");
    EXPECT_TRUE(LoadGcodeConfig());
    EXPECT_EQ(Config.NasobitelSouradnic, 25.4);
    EXPECT_EQ(Config.LaserOn, 60);
    EXPECT_TRUE(Logged("Err:Gcode.gcfg line 2 NasobitelSouradnic='0' refused"));
    EXPECT_TRUE(Logged("Sys:Load Gcode.gcfg OK"));
    ASSERT_EQ(presenter_->shown.size(), 1u);
    EXPECT_EQ(presenter_->shown[0].Text,
              "Gcode.gcfg, řádek 2: NasobitelSouradnic='0' nelze použít, násobitel souřadnic nesmí být 0 "
              "(každý program by se načetl jako jediný bod). Platí NasobitelSouradnic='25.4'.");
    EXPECT_EQ(presenter_->shown[0].Type, TMsgType::mtError);
}

TEST_F(LoadGcodeConfigTest, ReadsFilesFromWindowsPcs)
{
    // UTF-8 with a byte-order mark: the first key is still found.
    Write("\xEF\xBB\xBFNasobitelOtacek='2'\r\nExtenze='*.nc'\r\n");
    LoadGcodeConfig();
    EXPECT_EQ(Config.NasobitelOtacek, 2.0);
    // Windows-1250 text in a value.
    Write(
        "Extenze='*.p\xF8"
        "ipravek'\n");
    LoadGcodeConfig();
    // The single byte F8 is the letter ř in Windows-1250 and is not valid UTF-8 by itself; it must
    // arrive as the two bytes C5 99.
    EXPECT_EQ(Config.Extenze,
              "*.p\xC5\x99"
              "ipravek");
}

}  // namespace
}  // namespace mivora
