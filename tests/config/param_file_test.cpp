/*
 * Loads parameter files into the global machine state and saves them again, checking fields, log
 * lines, operator messages and the files on disk. Load writes the given lines into the test's
 * program folder and passes the file to MachineParamLoad; the case tables pair such lines with a
 * lambda that reads the field concerned. A load leaves fields without a usable line as they are,
 * so the table tests call Restart before each case to get the defaults back. The save tests
 * compare the file on disk with MachineParamText, with the golden file or with an earlier save.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <set>

#include "config/extra_settings.h"
#include "config/machine_params.h"
#include "config/param_layout.h"
#include "config/param_reader.h"
#include "config/param_writer.h"
#include "config_fixture.h"
#include "core/conversions.h"

namespace mivora {
namespace {

class ParamFile : public ConfigFixture {
protected:
    // Writes the lines as a parameter file (CR LF) and loads it.
    ParamLoadResult Load(const std::vector<std::string>& lines, const std::string& name = "default.cfg")
    {
        // The lines are joined as raw bytes, so a case can hold any encoding it likes.
        std::string text;
        for (const auto& line : lines)
            text += line + "\r\n";
        WriteBytes(name, text);
        // The name is taken relative to the program folder, which SetUp has pointed at dir_, so
        // this loads the file just written.
        return MachineParamLoad(name, false);
    }
};

struct LineCase {
    std::vector<std::string> lines;
    // Called after the load, as the value is not there before. Returning double lets Singles,
    // integers, booleans and characters share one table; they all convert exactly.
    std::function<double()> field;
    double expected;
};

// A line that its rule cannot read is ignored, so an expected value equal to the default, such as
// 35 for "1/0" or 1000 for "+-500", means that nothing was stored. Booleans are the exception: any
// text other than TRUE stores false, which is why "AutoClose=1" undoes the line before it.
TEST_F(ParamFile, ReadsEachKindByItsRule)
{
    // A positive LimitZ has its sign turned, 50 to -50, while a negative LimitX is ignored and
    // stays 210. A later bad line does not undo an earlier good one: 100 followed by "x" stays
    // 100. The colour of a layer is the third part of its line, so "Layer5=65280" has none and
    // keeps 0xFF0000.
    const LineCase cases[] = {
        // Reals: "," is a decimal point, an expression is worked out, text after a blank is ignored.
        {{"RefRetractX=0,200000002980232"}, [] { return RefRetract.x; }, 0.2f},
        {{"KrNaMmX=200*2"}, [] { return KrNaMm.x; }, 400},
        {{"AkceleraceG0=100/4"}, [] { return AkceleraceG0; }, 25},
        {{"MezniUhel=1/0"}, [] { return MezniUhel; }, 35},
        {{"InputFilter=1E-5"}, [] { return RGlob.InputFiltr; }, 1e-5},  // the exponent form reads back
        {{"Akcelerace=1.5E20"}, [] { return Akcelerace; }, 1.5e20},
        {{"LimitZ=-1.5E-5"}, [] { return Limity.z; }, -1.5e-5f},
        {{"RefPointZ=-10 mm od stolu"}, [] { return RGlob.RefBodGlob.z; }, -10},
        // Sign rules: Z works below 0, except the sensor start.
        {{"LimitZ=50"}, [] { return Limity.z; }, -50},
        {{"LimitZ=-60"}, [] { return Limity.z; }, -60},
        {{"LimitX=-3"}, [] { return Limity.x; }, 210},
        {{"PohybSensStartZ=-5"}, [] { return RGlob.PohybSens.Start.z; }, 0},
        {{"PohybSensStartZ=5"}, [] { return RGlob.PohybSens.Start.z; }, 5},
        {{"ParkPosZ=-5"}, [] { return RGlob.Vymena.Parkovani.z; }, -5},
        {{"ParkPosZ=5"}, [] { return RGlob.Vymena.Parkovani.z; }, 0},
        {{"PosTool64Z=-7.5"}, [] { return RGlob.Vymena.PosTool[64].z; }, -7.5},
        // Booleans: only TRUE, in any case, is true.
        {{"AutoClose=true", "AutoClose=1"}, [] { return RGlob.AutoClose; }, 0},
        {{"autoclose=True"}, [] { return RGlob.AutoClose; }, 1},
        {{"AutoConnect=yes"}, [] { return AutoConnect; }, 0},
        // Integers: the whole value, no fraction, no blanks; int+ also refuses negatives.
        {{"MinOtacky=2400.5"}, [] { return Vreteno.MinOtacky; }, 2400},
        {{"MinOtacky=-5"}, [] { return Vreteno.MinOtacky; }, 2400},
        {{"MinOtacky=3000"}, [] { return Vreteno.MinOtacky; }, 3000},
        {{"ZmenaPosuvu=2.5"}, [] { return ZmenaPosuvu; }, 1},
        {{"ZmenaPosuvu=3"}, [] { return ZmenaPosuvu; }, 3},
        {{"Delay=7"}, [] { return VektorDelay; }, 7},
        {{" Delay = 7"}, [] { return VektorDelay; }, 5},  // the value keeps its blank
        {{"TimeLimitH=+500"}, [] { return RGlob.TimeLimitH; }, 500},
        {{"TimeLimitH=+-500"}, [] { return RGlob.TimeLimitH; }, 1000},
        {{"TimeLimitH=99999999999"}, [] { return RGlob.TimeLimitH; }, 1000},
        {{"BtnsMod=-4"}, [] { return RGlob.PanelBtnsMod; }, -4},
        {{"Baud=8"}, [] { return Baud; }, 8},
        {{"ComPort=255"}, [] { return ComPort; }, 255},
        {{"OutLimColor=255"}, [] { return RGlob.OutLimColor; }, 255},
        // Characters.
        {{"IpAdr="}, [] { return IpAdr; }, '0'},
        {{"FreqAdr=n"}, [] { return FrekvAdr; }, 'N'},
        {{"CntAdr=3x"}, [] { return CntAdr; }, '3'},
        {{"CntAdr=\xC5\x99"}, [] { return CntAdr; }, '0'},
        // Keys: any case, blanks around the key, any section; last occurrence wins.
        {{"[View]", "  akcelerace=120"}, [] { return Akcelerace; }, 120},
        {{"Akcelerace=100", "Akcelerace=120"}, [] { return Akcelerace; }, 120},
        {{"Akcelerace=100", "Akcelerace=x"}, [] { return Akcelerace; }, 100},
        {{"=5", "Akcelerace", "Neznamy=1"}, [] { return Akcelerace; }, 150},
        // Layer lines set the colour alone, as real+ truncated.
        {{"Layer5=Fréza,0,65280"}, [] { return RGlob.TabLayer[5].Color; }, 65280},
        {{"Layer5=T5,1,12.9"}, [] { return RGlob.TabLayer[5].Color; }, 12},
        {{"Layer5=65280"}, [] { return RGlob.TabLayer[5].Color; }, 0xFF0000},
        {{"Layer5=T5,1,-1"}, [] { return RGlob.TabLayer[5].Color; }, 0xFF0000},
        {{"Layer0=T0,1,5"}, [] { return RGlob.TabLayer[0].Color; }, 0},
    };
    for (const auto& c : cases) {
        // Without this, a value from the case before could pass for a kept default.
        Restart();
        // The result speaks of the file, not of its values: a file with only unusable lines is
        // still Loaded.
        ASSERT_EQ(Load(c.lines), ParamLoadResult::Loaded);
        EXPECT_EQ(c.field(), c.expected) << c.lines.back();
    }
}

// Values of the right kind that the machine cannot work with, or that do not fit their
// field, are refused with a log line naming the key; the field keeps its value.
TEST_F(ParamFile, RefusesValuesThatMakeTheMachineUnusable)
{
    // The range is checked against what the field can hold, not just against the number in the
    // file. 1E-50 is above 0 as a double but becomes 0 in a Single, and 258 would turn into 2 in a
    // Byte. The last column is the default, which has to stand after the refusal.
    const struct {
        std::string line;
        std::function<double()> field;
        double kept;
    } cases[] = {
        {"KrNaMmX=0", [] { return KrNaMm.x; }, 200},  // the position would be -nan
        {"KrNaMmZ=1E7", [] { return KrNaMm.z; }, 200},
        {"KrNaMmY=1E-50", [] { return KrNaMm.y; }, 200},  // 0 as a Single
        {"VmaxX=0", [] { return VMax.x; }, 50},           // every feed would be speed 0, which the unit refuses
        {"VrefY=0", [] { return VRef.y; }, 4},
        {"DefaultRychloposuv=0", [] { return RGlob.SpolparObr.Rychloposuv; }, 50},
        {"Akcelerace=0", [] { return Akcelerace; }, 150},
        {"AkceleraceG0=0", [] { return AkceleraceG0; }, 200},
        {"PevnySensVsens=0", [] { return RGlob.PevnySens.Vsens; }, 10},
        {"PohybSensVsens=0", [] { return RGlob.PohybSens.Vsens; }, 10},
        {"MezniUhel=181", [] { return MezniUhel; }, 35},
        {"Delay=-1", [] { return VektorDelay; }, 5},
        {"LimitX=1E44", [] { return Limity.x; }, 210},  // a Single cannot hold it: INF on the next save
        {"RefPointZ=-1E39", [] { return RGlob.RefBodGlob.z; }, 0},
        {"PosTool3Y=1E39", [] { return RGlob.Vymena.PosTool[3].y; }, 0},
        {"MaxOtacky=0", [] { return Vreteno.MaxOtacky; }, 24000},  // the spindle speed divides by it
        {"SpindleStartDwell=1E9", [] { return Vreteno.StartDwell; }, 3},
        {"Baud=12", [] { return Baud; }, 4},         // no rate
        {"ComPort=0", [] { return ComPort; }, 1},    // no port
        {"ComPort=258", [] { return ComPort; }, 1},  // not a Byte
        {"ComType=4", [] { return ComType; }, 0},
        {"PackLen=300", [] { return PackLen; }, 12},
        {"PackLen=0", [] { return PackLen; }, 12},                   // a packet of no command never fills
        {"TimeLimitCmd=0", [] { return RGlob.TimeLimitCmd; }, 100},  // no reply could ever come
        {"TimeLimitH=-5", [] { return RGlob.TimeLimitH; }, 1000},
        {"ErrAtempts=-1", [] { return RGlob.ErrAtempts; }, 3},
        {"ErrSleep=-1", [] { return RGlob.ErrSleep; }, 50},
        {"StatTimInterval=0", [] { return RGlob.StatTimInterval; }, 50},  // a timer that never rests
        {"CycleTimInterval=0", [] { return RGlob.CycleTiminterval; }, 50},
        {"MaxSysLogCount=0", [] { return RGlob.MaxSysLogCount; }, 9999},
        {"MaxPortNum=0", [] { return RGlob.MaxPortNum; }, 100},
        {"ViewSegmentLength=0", [] { return RGlob.ViewSegmentLength; }, 10000},
        {"InStartNum=16", [] { return RGlob.InStartNum; }, 6},
        {"ZmenaPosuvu=101", [] { return ZmenaPosuvu; }, 1},
        {"PosAlpha=1.5", [] { return RGlob.PosAlpha; }, 1},
        {"LimWidth=-1", [] { return RGlob.LimWidth; }, 5},
        {"ZoomInRatio=0", [] { return RGlob.ZoominRatio; }, 3},
        {"OsOut=0", [] { return OsOut; }, 0.004},  // an arc would become countless chords
        {"GLOsOut=0", [] { return RGlob.ViewOsOut; }, 0.01},
        {"AutoCloseDelay=1E9", [] { return RGlob.AutoCloseDelay; }, 1},
        {"Layer5=T5,1,1E44", [] { return RGlob.TabLayer[5].Color; }, 0xFF0000},
    };
    for (const auto& c : cases) {
        Restart();
        // Emptied for each case, so that a refusal logged earlier cannot satisfy the check below.
        TLog::Reset();
        ASSERT_EQ(Load({c.line}), ParamLoadResult::Loaded);
        EXPECT_EQ(c.field(), c.kept) << c.line;
        // The part before "=", so "KrNaMmX=0" gives "KrNaMmX". Only the start of the log line is
        // compared here; its full wording is tested separately.
        const std::string key = c.line.substr(0, c.line.find('='));
        EXPECT_TRUE(LoggedStartingWith("Err:MachineParam " + key + "=")) << c.line;
    }
    // The bounds themselves are good values.
    Restart();
    TLog::Reset();
    Load({"MezniUhel=180", "TimeLimitCmd=1", "KrNaMmX=0,001", "PosAlpha=0", "ComPort=255", "LimitX=3E38", "PackLen=1"});
    EXPECT_EQ(MezniUhel, 180);
    EXPECT_EQ(RGlob.TimeLimitCmd, 1);
    EXPECT_EQ(KrNaMm.x, 0.001f);
    EXPECT_EQ(Limity.x, 3e38f);
    EXPECT_EQ(PackLen, 1);
    // This also covers PosAlpha and ComPort, whose values are not compared above: a refusal of
    // either would have left an Err: line.
    EXPECT_FALSE(LoggedStartingWith("Err:"));
}

// The three lines show the three ways a range is worded: an open lower bound with an upper one,
// two closed bounds, and a lower bound alone. The refused value is quoted as it stands in the
// file.
TEST_F(ParamFile, TheRefusalNamesKeyValueRangeAndTheValueKept)
{
    Load({"KrNaMmX=0"});
    EXPECT_TRUE(Logged("Err:MachineParam KrNaMmX=0 refused, allowed above 0 up to 1000000; the value stays 200"));
    Load({"Baud=12"});
    EXPECT_TRUE(Logged("Err:MachineParam Baud=12 refused, allowed 0 to 8; the value stays 4"));
    Load({"VmaxX=0"});
    EXPECT_TRUE(Logged("Err:MachineParam VmaxX=0 refused, allowed above 0; the value stays 50"));
}

// The line of a key in the saved text.
std::string SavedLine(const std::string& text, const std::string& key)
{
    // The blank in front keeps "Delay" from matching inside "AutoCloseDelay", and the "=" keeps
    // "Akcelerace" from matching "AkceleraceG0".
    const size_t at = text.find(" " + key + "=");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\r', at) - at);
}

// Whatever number a file holds, what is stored is saved so that it reads back the same.
TEST_F(ParamFile, EveryNumericKeyKeepsItsValueThroughSaveAndLoad)
{
    // Taken from the layout itself, so a numeric key added there is tested without a change here.
    // The kinds left out below do not hold a plain number.
    std::vector<std::string> keys;
    for (const ParamSection& section : ParamFileLayout())
        for (const ParamKey& key : section.keys)
            if (key.rule != ReadRule::Bool && key.rule != ReadRule::Char && key.rule != ReadRule::Text &&
                key.rule != ReadRule::Intr)
                keys.push_back(key.key);
    // 1E44 is beyond a Single in both directions, and 1E-300 is above 0 as a double but 0 as a
    // Single. Whether a key stores or refuses the value does not matter: what it holds afterwards
    // has to survive the round trip.
    for (const std::string value : {"1E44", "-1E44", "0", "1E-300"}) {
        Restart();
        std::vector<std::string> lines;
        // Layer keys read their number from the third part, so they get "T,1,1E44" where the
        // others get "1E44".
        for (const std::string& key : keys)
            lines.push_back(key + "=" + (key.starts_with("Layer") ? "T,1," + value : value));
        Load(lines);
        const std::string text = MachineParamText();
        // Back to the defaults, so that equal text can only come from the file and not from values
        // still in memory.
        Restart();
        WriteBytes("default.cfg", text);
        MachineParamLoad("default.cfg", false);
        const std::string again = MachineParamText();
        for (const std::string& key : keys) {
            const std::string saved = SavedLine(text, key);
            // A field that had overflowed would show up here as INF or NAN.
            EXPECT_EQ(saved.find("INF"), std::string::npos) << saved;
            EXPECT_EQ(saved.find("NAN"), std::string::npos) << saved;
            EXPECT_EQ(SavedLine(again, key), saved);
        }
    }
}

// The 32 bits of a colour are written as a signed number: 0x80000005 is 2147483653, less
// 4294967296 gives -2147483643. Reading it must restore the same bits.
TEST_F(ParamFile, NegativeColoursAreWrittenSignedAndReadBack)
{
    RGlob.BackColor = static_cast<TColor>(-1);
    RGlob.SymbColor = 0x80000005;  // a system colour
    ASSERT_TRUE(MachineParamSave("default.cfg"));
    const std::string saved = ReadBytes(PathOf("default.cfg"));
    EXPECT_NE(saved.find(" BackColor=-1\r\n"), std::string::npos);
    EXPECT_NE(saved.find(" SymbColor=-2147483643\r\n"), std::string::npos);
    Restart();
    MachineParamLoad("default.cfg", false);
    EXPECT_EQ(RGlob.BackColor, 0xFFFFFFFFu);
    EXPECT_EQ(RGlob.SymbColor, 0x80000005u);
}

TEST_F(ParamFile, LayerLinesChangeNeitherNameNorShow)
{
    Load({"  Layer5=Fréza,0,65280"});
    EXPECT_EQ(RGlob.TabLayer[5].Name, "T5");
    EXPECT_TRUE(RGlob.TabLayer[5].Show);
}

// Bit n belongs to input n, and a 1 sets it while a 0 leaves it. "1,1" sets bit 3 in both masks,
// "0,1" sets bit 4 in the polarity only, "x,y" sets nothing, and the final "0,0" does not clear
// bit 3.
TEST_F(ParamFile, InputLinesOnlySetBitsAndUpperCaseTheName)
{
    Load({"  Intr3=1,1,nastroj", "  Intr4=0,1", "  Intr5=x,y,  cidlo 5", "  Intr3=0,0,jiny"});
    EXPECT_EQ(IntrEnable, 1u << 3);
    EXPECT_EQ(IntrPolarita, (1u << 3) | (1u << 4));
    EXPECT_EQ(IntrName[3], "JINY");  // the name follows the last line, the bits stay
    // A line without a third part empties the name; it does not keep the default "Intr4".
    EXPECT_EQ(IntrName[4], "");
    // Blanks in front of the name are part of it.
    EXPECT_EQ(IntrName[5], "  CIDLO 5");
    EXPECT_EQ(IntrName[6], "Intr6");
}

TEST_F(ParamFile, TextValuesAreStoredInLowerCase)
{
    Load({"GUIStyle=Dark"});
    EXPECT_EQ(RGlob.MivoraStyle.Name, "dark");
}

TEST_F(ParamFile, LoadingRecomputesTheDerivedMotionValues)
{
    // A value no calculation would give, so any recomputation is seen.
    MinKrNaMm = -1;
    Load({"KrNaMmY=80"});
    // The other axes still have 200, so 80 is the smallest.
    EXPECT_EQ(MinKrNaMm, 80);
    EXPECT_TRUE(Logged("Sys:MachineParam Load=default.cfg"));
}

TEST_F(ParamFile, AMissingFileChangesNothing)
{
    // Still -1 after the load means that the derived values were not recomputed either.
    MinKrNaMm = -1;
    EXPECT_EQ(MachineParamLoad("default.cfg", false), ParamLoadResult::Missing);
    EXPECT_EQ(MinKrNaMm, -1);
    // Equal to the golden file, so no saved field has moved from its default.
    EXPECT_EQ(MachineParamText(), ReadBytes(MIVORA_TEST_DATA "/default.cfg"));
    // The attempt is logged even though there was no file. A missing file is not treated as an
    // error, so there is no Err: line and no message.
    EXPECT_TRUE(Logged("Sys:MachineParam Load=default.cfg"));
    EXPECT_FALSE(LoggedStartingWith("Err:"));
    EXPECT_TRUE(presenter_->shown.empty());
}

TEST_F(ParamFile, AFileThatCannotBeReadIsReportedAndChangesNothing)
{
    std::filesystem::create_directories(dir_ / "folder.cfg");
    EXPECT_EQ(MachineParamLoad("folder.cfg", false), ParamLoadResult::Missing);  // a folder is no file
    EXPECT_TRUE(presenter_->shown.empty());

    // Reading the process's own memory at address 0 fails, even for a superuser.
    MinKrNaMm = -1;
    // An absolute path is used as it is, not placed under the program folder. Unlike a missing
    // file, one that exists but fails on reading must reach both the log and the operator.
    EXPECT_EQ(MachineParamLoad("/proc/self/mem", true), ParamLoadResult::Unreadable);
    EXPECT_EQ(MinKrNaMm, -1);
    EXPECT_TRUE(LoggedStartingWith("Err:MachineParam Load FAILED (/proc/self/mem)"));
    // ASSERT, as the next line reads the first element.
    ASSERT_EQ(presenter_->shown.size(), 1u);
    EXPECT_EQ(presenter_->shown[0].Type, TMsgType::mtError);
}

TEST_F(ParamFile, DecimalCommaFileSavesWithThePoint)
{
    // 0.200000002980232 is the Single nearest to 0.2 written with 15 digits, so it comes back with
    // the same digits and only the comma changed.
    Load({"RefRetractX=0,200000002980232", "ShortVector=0,25", "RefPointX=12,5"});
    ASSERT_TRUE(MachineParamSave("default.cfg"));
    std::string saved = ReadBytes(PathOf("default.cfg"));
    EXPECT_NE(saved.find(" RefRetractX=0.200000002980232\r\n"), std::string::npos);
    EXPECT_NE(saved.find(" ShortVector=0.25\r\n"), std::string::npos);
    EXPECT_NE(saved.find(" RefPointX=12.5\r\n"), std::string::npos);
}

TEST_F(ParamFile, IsStableFromItsSecondSave)
{
    WriteBytes("default.cfg", ReadBytes(MIVORA_TEST_DATA "/default.cfg"));
    std::vector<std::string> saves;
    // There is no Restart between the rounds: each load works on the state and the file that the
    // round before left.
    for (int i = 0; i < 3; ++i) {
        MachineParamLoad("default.cfg", false);
        MachineParamSave("default.cfg");
        saves.push_back(ReadBytes(PathOf("default.cfg")));
    }
    // The first load upper-cases the input names; nothing else changes.
    std::string expected = ReadBytes(MIVORA_TEST_DATA "/default.cfg");
    for (int n = 0; n <= 15; ++n) {
        // The line end belongs to the search text; without it "Intr1" would also match the start
        // of "Intr10".
        std::string from = "=0,0,Intr" + std::to_string(n) + "\r\n";
        expected.replace(expected.find(from), from.size(), "=0,0,INTR" + std::to_string(n) + "\r\n");
    }
    EXPECT_EQ(saves[0], expected);
    EXPECT_EQ(saves[1], saves[0]);
    EXPECT_EQ(saves[2], saves[0]);
}

// The values are picked to be awkward: 0.1 and 1/3 have no exact binary form, 0.00001 is small
// enough for an exponent, and the input masks use the first and last of the 16 bits. Z values are
// negative because a positive one would not be read back unchanged.
TEST_F(ParamFile, ValuesSurviveASaveAndALoad)
{
    KrNaMm = {123.456f, 0.1f, 3200};
    Limity.z = -12.75f;
    RGlob.RefBodGlob = {10.5f, 20.25f, -3.125f};
    RGlob.InputFiltr = 0.00001;
    RGlob.ZoominRatio = 1.0 / 3;
    RGlob.Vymena.PosTool[17] = {1, 2, -3};
    IntrEnable = 0x8001;
    IntrPolarita = 0x00F0;
    for (int n = 0; n <= 15; ++n)
        IntrName[n] = "VSTUP " + std::to_string(n);  // names are read back upper-cased
    IntrName[7] = "DVEŘE";
    FrekvAdr = 'N';
    RGlob.MivoraStyle.Name = "dark";
    DumpFiles = false;
    ASSERT_TRUE(MachineParamSave("default.cfg"));
    // Taken before Restart wipes the state it describes.
    std::string saved = MachineParamText();

    Restart();
    ASSERT_EQ(MachineParamLoad("default.cfg", false), ParamLoadResult::Loaded);
    // Comparing the whole text also covers the fields that have no check of their own below.
    EXPECT_EQ(MachineParamText(), saved);
    EXPECT_EQ(KrNaMm, (Osy{123.456f, 0.1f, 3200}));
    EXPECT_EQ(RGlob.InputFiltr, 0.00001);
    EXPECT_FALSE(DumpFiles);
}

TEST_F(ParamFile, ReadsWindows1250AndUtf16Files)
{
    // "Intr3=1,0,Přední dveře" from a Czech Windows PC.
    WriteBytes("cp1250.cfg",
               "[Inputs]\r\n  Intr3=1,0,P\xF8"
               "edn\xED dve\xF8"
               "e\r\n");
    ASSERT_EQ(MachineParamLoad("cp1250.cfg", false), ParamLoadResult::Loaded);
    // The two accented letters stay in lower case because only ASCII letters are changed.
    EXPECT_EQ(IntrName[3],
              "P\xC5\x99"
              "EDN\xC3\xAD DVE\xC5\x99"
              "E");  // ASCII letters upper-cased
    EXPECT_EQ(IntrEnable, 1u << 3);

    // The little-endian mark; each ASCII character then follows as its own byte and a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("Akcelerace=90\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    WriteBytes("utf16.cfg", utf16);
    // No Restart since the first file: the name of input 3 must still be in the state for the save
    // checked below.
    ASSERT_EQ(MachineParamLoad("utf16.cfg", false), ParamLoadResult::Loaded);
    EXPECT_EQ(Akcelerace, 90);

    // Saved in UTF-8 without a byte-order mark.
    ASSERT_TRUE(MachineParamSave("default.cfg"));
    std::string saved = ReadBytes(PathOf("default.cfg"));
    // True only if the text begins with the section line, so a mark in front of it would fail.
    EXPECT_EQ(saved.rfind("[Communication]\r\n", 0), 0u);
    EXPECT_NE(saved.find("  Intr3=1,0,P\xC5\x99"
                         "EDN\xC3\xAD DVE\xC5\x99"
                         "E\r\n"),
              std::string::npos);
}

TEST_F(ParamFile, EveryKeyIsOneOfItsOwn)
{
    std::set<std::string> keys;
    size_t count = 0;
    for (const ParamSection& section : ParamFileLayout())
        for (const ParamKey& key : section.keys) {
            // Keys are matched in any case, so two that differ only in case would be the same key.
            // Such a pair makes the set smaller than the count.
            keys.insert(UpperAscii(key.key));
            ++count;
        }
    EXPECT_EQ(keys.size(), count);
}

// A file size limit fails the write of the new file part-way, as a full disk does, even
// for a superuser.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        // By default this signal ends the process. Ignored, it lets the write return an error that
        // the save can handle.
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handling, so there is no moment when a write could
        // hit the low limit and end the process.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int);
};

TEST_F(ParamFile, ASaveThatCannotCompleteKeepsTheOldFile)
{
    ASSERT_TRUE(MachineParamSave("default.cfg"));
    std::string old = ReadBytes(PathOf("default.cfg"));
    // Makes the new text differ from the old, so that a file replaced by mistake would be noticed.
    Akcelerace = 99;
    {
        // The block ends the limit right after this one save, before the checks begin.
        FileSizeLimit full(1000);
        EXPECT_FALSE(MachineParamSave("default.cfg"));
    }
    EXPECT_EQ(ReadBytes(PathOf("default.cfg")), old);
    // One entry in the folder: the old default.cfg.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left behind";
    EXPECT_TRUE(LoggedStartingWith("Err:MachineParam Save FAILED (" + PathOf("default.cfg") + ")"));
    ASSERT_EQ(presenter_->shown.size(), 1u);
    EXPECT_EQ(presenter_->shown[0].Type, TMsgType::mtError);
    EXPECT_NE(presenter_->shown[0].Text.find(PathOf("default.cfg")), std::string::npos);
    EXPECT_EQ(Akcelerace, 99);  // the state is kept for the rest of the run
}

// The links form a chain: default.cfg points to shared/relative.cfg, which points to
// cfg/machine.cfg. The second target counts from the folder of its link, which gives
// shared/cfg/machine.cfg; counted from the program folder it would be another file. The new text
// has to replace the last file of the chain, as replacing default.cfg itself would turn the link
// into a plain file.
TEST_F(ParamFile, ASaveThroughALinkWritesTheTargetAndKeepsTheLink)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "shared" / "cfg");
    WriteBytes("shared/cfg/machine.cfg", "old");
    fs::create_symlink("cfg/machine.cfg", dir_ / "shared" / "relative.cfg");  // relative to the link's folder
    fs::create_symlink(dir_ / "shared" / "relative.cfg", dir_ / "default.cfg");
    Akcelerace = 99;
    ASSERT_TRUE(MachineParamSave("default.cfg"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "default.cfg"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "shared" / "relative.cfg"));
    EXPECT_EQ(ReadBytes(PathOf("shared/cfg/machine.cfg")), MachineParamText());

    // A link whose target is gone gets its target back.
    fs::remove(dir_ / "shared" / "cfg" / "machine.cfg");
    // The links now end at a name that does not exist, and the save has to create it there.
    ASSERT_TRUE(MachineParamSave("default.cfg"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "default.cfg"));
    EXPECT_EQ(ReadBytes(PathOf("shared/cfg/machine.cfg")), MachineParamText());

    // A loop of links holds nothing: the file takes the place of the first link.
    fs::remove(dir_ / "shared" / "cfg" / "machine.cfg");
    // Closes the ring: default.cfg to relative.cfg to machine.cfg and back to default.cfg.
    fs::create_symlink(dir_ / "default.cfg", dir_ / "shared" / "cfg" / "machine.cfg");
    ASSERT_TRUE(MachineParamSave("default.cfg"));
    EXPECT_FALSE(fs::is_symlink(dir_ / "default.cfg"));
    EXPECT_EQ(ReadBytes(PathOf("default.cfg")), MachineParamText());
}

TEST_F(ParamFile, ASaveIntoAFolderThatCannotExistIsReported)
{
    WriteBytes("plain", "x");
    // "plain" is a regular file, so a folder below it can neither exist nor be made.
    SetProgramDir(PathOf("plain") + "/sub");
    EXPECT_FALSE(MachineParamSave("default.cfg"));
    EXPECT_TRUE(LoggedStartingWith("Err:MachineParam Save FAILED"));
    // One failed save gives one message, not one for each step that failed.
    EXPECT_EQ(presenter_->shown.size(), 1u);
    EXPECT_EQ(ReadBytes(PathOf("plain")), "x");
}

}  // namespace
}  // namespace mivora
