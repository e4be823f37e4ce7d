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
        std::string text;
        for (const auto& line : lines)
            text += line + "\r\n";
        WriteBytes(name, text);
        return MachineParamLoad(name, false);
    }
};

struct LineCase {
    std::vector<std::string> lines;
    std::function<double()> field;
    double expected;
};

TEST_F(ParamFile, ReadsEachKindByItsRule)
{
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
        {{"Baud=12"}, [] { return Baud; }, 12},        // no range check beyond the kind
        {{"ComPort=258"}, [] { return ComPort; }, 2},  // a Byte keeps the low byte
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
        Restart();
        ASSERT_EQ(Load(c.lines), ParamLoadResult::Loaded);
        EXPECT_EQ(c.field(), c.expected) << c.lines.back();
    }
}

TEST_F(ParamFile, LayerLinesChangeNeitherNameNorShow)
{
    Load({"  Layer5=Fréza,0,65280"});
    EXPECT_EQ(RGlob.TabLayer[5].Name, "T5");
    EXPECT_TRUE(RGlob.TabLayer[5].Show);
}

TEST_F(ParamFile, InputLinesOnlySetBitsAndUpperCaseTheName)
{
    Load({"  Intr3=1,1,nastroj", "  Intr4=0,1", "  Intr5=x,y,  cidlo 5", "  Intr3=0,0,jiny"});
    EXPECT_EQ(IntrEnable, 1u << 3);
    EXPECT_EQ(IntrPolarita, (1u << 3) | (1u << 4));
    EXPECT_EQ(IntrName[3], "JINY");  // the name follows the last line, the bits stay
    EXPECT_EQ(IntrName[4], "");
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
    MinKrNaMm = -1;
    Load({"KrNaMmY=80"});
    EXPECT_EQ(MinKrNaMm, 80);
    EXPECT_TRUE(Logged("Sys:MachineParam Load=default.cfg"));
}

TEST_F(ParamFile, AMissingFileChangesNothing)
{
    MinKrNaMm = -1;
    EXPECT_EQ(MachineParamLoad("default.cfg", false), ParamLoadResult::Missing);
    EXPECT_EQ(MinKrNaMm, -1);
    EXPECT_EQ(MachineParamText(), ReadBytes(MIVORA_TEST_DATA "/default.cfg"));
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
    EXPECT_EQ(MachineParamLoad("/proc/self/mem", true), ParamLoadResult::Unreadable);
    EXPECT_EQ(MinKrNaMm, -1);
    EXPECT_TRUE(LoggedStartingWith("Err:MachineParam Load FAILED (/proc/self/mem)"));
    ASSERT_EQ(presenter_->shown.size(), 1u);
    EXPECT_EQ(presenter_->shown[0].Type, TMsgType::mtError);
}

TEST_F(ParamFile, DecimalCommaFileSavesWithThePoint)
{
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
    for (int i = 0; i < 3; ++i) {
        MachineParamLoad("default.cfg", false);
        MachineParamSave("default.cfg");
        saves.push_back(ReadBytes(PathOf("default.cfg")));
    }
    // The first load upper-cases the input names; nothing else changes.
    std::string expected = ReadBytes(MIVORA_TEST_DATA "/default.cfg");
    for (int n = 0; n <= 15; ++n) {
        std::string from = "=0,0,Intr" + std::to_string(n) + "\r\n";
        expected.replace(expected.find(from), from.size(), "=0,0,INTR" + std::to_string(n) + "\r\n");
    }
    EXPECT_EQ(saves[0], expected);
    EXPECT_EQ(saves[1], saves[0]);
    EXPECT_EQ(saves[2], saves[0]);
}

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
    std::string saved = MachineParamText();

    Restart();
    ASSERT_EQ(MachineParamLoad("default.cfg", false), ParamLoadResult::Loaded);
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
    EXPECT_EQ(IntrName[3],
              "P\xC5\x99"
              "EDN\xC3\xAD DVE\xC5\x99"
              "E");  // ASCII letters upper-cased
    EXPECT_EQ(IntrEnable, 1u << 3);

    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("Akcelerace=90\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    WriteBytes("utf16.cfg", utf16);
    ASSERT_EQ(MachineParamLoad("utf16.cfg", false), ParamLoadResult::Loaded);
    EXPECT_EQ(Akcelerace, 90);

    // Saved in UTF-8 without a byte-order mark.
    ASSERT_TRUE(MachineParamSave("default.cfg"));
    std::string saved = ReadBytes(PathOf("default.cfg"));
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
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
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
    Akcelerace = 99;
    {
        FileSizeLimit full(1000);
        EXPECT_FALSE(MachineParamSave("default.cfg"));
    }
    EXPECT_EQ(ReadBytes(PathOf("default.cfg")), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left behind";
    EXPECT_TRUE(LoggedStartingWith("Err:MachineParam Save FAILED (" + PathOf("default.cfg") + ")"));
    ASSERT_EQ(presenter_->shown.size(), 1u);
    EXPECT_EQ(presenter_->shown[0].Type, TMsgType::mtError);
    EXPECT_NE(presenter_->shown[0].Text.find(PathOf("default.cfg")), std::string::npos);
    EXPECT_EQ(Akcelerace, 99);  // the state is kept for the rest of the run
}

TEST_F(ParamFile, ASaveIntoAFolderThatCannotExistIsReported)
{
    WriteBytes("plain", "x");
    SetProgramDir(PathOf("plain") + "/sub");
    EXPECT_FALSE(MachineParamSave("default.cfg"));
    EXPECT_TRUE(LoggedStartingWith("Err:MachineParam Save FAILED"));
    EXPECT_EQ(presenter_->shown.size(), 1u);
    EXPECT_EQ(ReadBytes(PathOf("plain")), "x");
}

}  // namespace
}  // namespace mivora
