// Programs the station must refuse, or read differently than a first reading suggests:
// arc-centre modes, inch programs, degenerate arcs, refused feeds, files that are not NC
// text and programs whose display would not fit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_texts.h"
#include "core/recording_presenter.h"
#include "nc/loader.h"
#include "nc/program_analysis.h"
#include "nc/program_dumps.h"
#include "nc_test_util.h"

namespace mivora::test {
namespace {

namespace fs = std::filesystem;

// Feeds the parser, the analysis and the whole loader with programs that must be refused, or
// accepted with a particular reading. BadLine and GoodLine are table rows for parameterised tests,
// which parse each row with the simple-line shortcut on and off and expect the same outcome. The
// BadFiles fixture goes through real files instead: it writes them to a directory of its own, runs
// TLoadData to the end and reads back the operator message and the system log. Message port, log
// and loaded program are shared by the process, so the fixture sets them up afresh for each test.
struct BadLine {
    const char* name;
    const char* program;
    int32_t errCode;
    int32_t errTmp;  // the line named by the message
    std::function<void(ParserSettings&)> adjust = nullptr;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of BadLine. Without it a failing case would be printed as raw bytes.
void PrintTo(const BadLine& c, std::ostream* os)
{
    *os << c.name;
}

// Only the good programs get this prepended. The bad ones spell out their opening lines, so that
// errTmp can be counted from the top of the string.
constexpr const char* kStart = "T1\nG0 X0 Y0 Z0\n";  // lines 1 and 2

const BadLine kBadLines[] = {
    {"InchProgram", "T1\nG20\nG0 X0 Y0 Z0\n", kErrInchProgram, 2},
    {"InchAmongOtherWords", "T1\nG0 X0 Y0 Z0\nG17 G20 G90 (inch)\n", kErrInchProgram, 3},
    {"InchWithAMetricMultiplier", "g20\n", kErrInchProgram, 1,
     [](ParserSettings& s) { s.Config.NasobitelSouradnic = 2.54; }},
    {"ZeroRadius", "T1\nG0 X0 Y0 Z0\nG2 X10 Y0 R0\n", kErrDegenerateArc, 3},
    {"RadiusFarBelowHalfTheChord", "T1\nG0 X0 Y0 Z0\nG1 X1\nG3 X10 Y0 R2\n", kErrDegenerateArc, 4},
    {"ModalArcLineWithTooSmallRadius", "T1\nG0 X0 Y0 Z0\nG2 X10 Y0 R5\nX0 Y0 R0.1\n", kErrDegenerateArc, 4},
    {"CentreAtTheStart", "T1\nG0 X5 Y5 Z0\nG2 X10 Y5 I5 J5\n", kErrDegenerateArc, 3},
    {"CentreAtTheStartRelative", "T1\nG0 X5 Y5 Z0\nG91.1\nG2 X10 Y5 I0 J0\n", kErrDegenerateArc, 4},
    {"ArcWithoutCentre", "T1\nG0 X0 Y0 Z0\nG3 X10 Y10\n", kErrDegenerateArc, 3},
    {"HelixOfNoRadius", "T1\nG0 X0 Y0 Z0\nG91\nG2 Z-2 I0 J0\n", kErrDegenerateArc, 4},
    {"EndFarFromTheCircle", "T1\nG0 X0 Y0 Z0\nG2 X10 Y0 I3 J0\n", kErrDegenerateArc, 3},
    {"ZeroFeed", "T1\nG0 X0 Y0 Z0\nG1 X5 F0\n", kErrBadFeed, 3},
    {"NegativeFeed", "T1\nG0 X0 Y0 Z0\nF-100\n", kErrBadFeed, 3},
    {"FeedScaledToZero", "T1\nF100\n", kErrBadFeed, 2, [](ParserSettings& s) { s.Config.NasobitelRychlosti = 0; }},
    // Radii mistyped by orders of magnitude: the cycle would cut them into billions of chords.
    {"HugeRadius", "T1\nG0 X0 Y0 Z0\nG3 X10 Y0 R99999999999999999999999\n", kErrArcTooFine, 3},
    {"HugeCentre", "T1\nG0 X0 Y0 Z0\nG2 X10 Y0 I5 J99999999999999999999\n", kErrArcTooFine, 3},
    {"HugeFullCircle", "T1\nG0 X0 Y0 Z0\nG91\nG2 I0 J-300000000000\n", kErrArcTooFine, 4},
    {"ArcWithoutChordTolerance", "T1\nG0 X0 Y0 Z0\nG2 X10 Y0 I5 J0\n", kErrArcTooFine, 3,
     [](ParserSettings& s) { s.ChordTolerance = 0; }},
    // Numbers a float cannot hold, given or reached, and the arc centres made of them.
    {"CoordinateBeyondFloat", "T1\nG0 X0 Y0 Z0\nG1 X10 Z999999999999999999999999999999999999999999999999999.9\n",
     kErrNumberOutOfRange, 3},
    {"RapidBeyondFloat", "T1\nG0 X0 Y0 Z-999999999999999999999999999999999999999999\n", kErrNumberOutOfRange, 2},
    {"IncrementalRunPastFloat",
     "T1\nG0 X0 Y0 Z0\nG91\nG1 X300000000000000000000000000000000000000\nX300000000000000000000000000000000000000\n",
     kErrNumberOutOfRange, 5},
    {"CentreBeyondFloat", "T1\nG0 X0 Y0 Z0\nG2 X0 Y0 I999999999999999999999999999999999999999999 J0\n",
     kErrNumberOutOfRange, 3},
    {"ScaledPastFloat", "T1\nG0 X0 Y0 Z100000000000000000000000000000000000000\n", kErrNumberOutOfRange, 2,
     [](ParserSettings& s) { s.Config.NasobitelSouradnic = 25.4; }},
    {"CycleDepthBeyondFloat", "T1\nG0 X0 Y0 Z5\nG81 X1 Y1 Z-999999999999999999999999999999999999999999 R2\n",
     kErrNumberOutOfRange, 3},
    {"SpindleSpeedBeyondFloat", "T1\nS999999999999999999999999999999999999999999\n", kErrNumberOutOfRange, 2},
};

class BadLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadLines, AreRefusedNamingTheLine)
{
    const BadLine& c = GetParam();
    // Both passes must report the same code and line, so a check present in just one of the two
    // parsing paths fails here.
    for (const bool shortcut : {true, false}) {
        ParserSettings settings = DefaultParserSettings();
        settings.SimpleLineShortcut = shortcut;
        // Most rows leave adjust empty, and calling an empty std::function throws.
        if (c.adjust)
            c.adjust(settings);
        const ParsedProgram p = ParseProgram(c.program, settings);
        EXPECT_EQ(p.Fault.ErrCode, c.errCode) << "shortcut " << shortcut;
        EXPECT_EQ(p.Fault.ErrTmp, c.errTmp) << "shortcut " << shortcut;
    }
}

// The row name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Programs, BadLines, ::testing::ValuesIn(kBadLines),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that must parse, with the exact text of its records. The comparison covers the whole
// output, so an extra or missing record fails as well as a wrong number.
struct GoodLine {
    const char* name;
    const char* program;   // after kStart
    const char* expected;  // records after those of kStart
    std::function<void(ParserSettings&)> adjust = nullptr;
};
void PrintTo(const GoodLine& c, std::ostream* os)
{
    *os << c.name;
}

// Records hold absolute coordinates and centres whatever the modes were: with G91.1 a start at X10
// and I5 give I15, and under G91 X10 from X10 gives X20 while G90.1 leaves I15 alone. Small
// misfits pass: R4.999 for a half chord of 5, or an end 5.004 from the centre of a circle of
// radius 5. In CircleOfNoSizeCutsNothing the modal G2 still holds on the G28 line, and the two
// arcs that come out have start, end and centre all at X10. That is accepted, whereas
// HelixOfNoRadius, which also travels in Z, is refused.
const GoodLine kGoodLines[] = {
    {"ArcCentreModesAreNoDistanceMode", "G91.1\nG1 X10 Y10\nG90.1 G1 X20\n", "G1 X10.000 Y10.000\nG1 X20.000\n"},
    {"RelativeCentresUnderAbsoluteCoordinates", "G1 X10\nG91.1\nG3 X20 Y0 I5 J0\n",
     "G1 X10.000\nG3 X20.000 Y0.000 Z0.000 I15.000 J0.000 K0.000\n"},
    {"AbsoluteCentresUnderIncrementalCoordinates", "G1 X10\nG91 G90.1\nG3 X10 Y0 I15 J0\n",
     "G1 X10.000\nG91\nG3 X20.000 Y0.000 Z0.000 I15.000 J0.000 K0.000\n"},
    {"InchProgramWithTheInchMultiplier", "G20 G90\nG1 X1\n", "G90\nG1 X25.400\n",
     [](ParserSettings& s) { s.Config.NasobitelSouradnic = 25.4; }},
    {"RadiusAHairShortOfHalfTheChord", "G2 X10 Y0 R4.999\n", "G2 X10.000 Y0.000 Z0.000 I4.999 J0.000 K0.000\n"},
    {"EndARoundingOffTheCircle", "G2 X10.004 Y0 I5 J0\n", "G2 X10.004 Y0.000 Z0.000 I5.000 J0.000 K0.000\n"},
    {"CircleOfNoSizeCutsNothing", "G2 X10 Y0 I5 J0\nG28 G91 Z0.\n",
     "G2 X10.000 Y0.000 Z0.000 I5.000 J0.000 K0.000\nG91\nG2 X10.000 Y0.000 Z0.000 I10.000 J0.000 K0.000\n"
     "G2 X10.000 Y0.000 Z0.000 I10.000 J0.000 K0.000\n"},
    {"SmallPositiveFeed", "G1 X1 F0.5\n", "F0.500\nG1 X1.000\n"},
};

class GoodLines : public ::testing::TestWithParam<GoodLine> {};

TEST_P(GoodLines, GiveTheirRecords)
{
    const GoodLine& c = GetParam();
    for (const bool shortcut : {true, false}) {
        ParserSettings settings = DefaultParserSettings();
        settings.SimpleLineShortcut = shortcut;
        if (c.adjust)
            c.adjust(settings);
        const ParsedProgram p = ParseProgram(std::string(kStart) + c.program, settings);
        // A clean parse leaves the code at kLoadRunning; the loader tests further down see kLoadOk
        // from a finished load.
        EXPECT_EQ(p.Fault.ErrCode, kLoadRunning) << "shortcut " << shortcut;
        EXPECT_EQ(Joined(p.Texts), "T1\nG0 X0.000 Y0.000 Z0.000\n" + std::string(c.expected))
            << "shortcut " << shortcut;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, GoodLines, ::testing::ValuesIn(kGoodLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Failures in here do not stop the test, so a program that fails to parse still returns extents.
// Callers should check MinMaxValid before relying on the box.
ProgramExtents Extents(const std::string& program)
{
    const ParsedProgram p = ParseProgram(program);
    EXPECT_EQ(p.Fault.ErrCode, kLoadRunning) << program;
    ProgramExtents extents;
    LoadFault fault;
    TLoadProgress progress;
    AnalysisSettings settings;
    EXPECT_TRUE(AnalyseProgram(p.Data, settings, extents, fault, progress));
    return extents;
}

// A CAM post's pocket: arcs with centres relative to their start (G91.1), a header line
// that names every mode at once, and the same pocket with absolute centres.
TEST(ArcCentreModes, CamProgramWithRelativeCentresMatchesAbsoluteCentres)
{
    const std::string relative =
        "%\nG90 G94 G91.1 G40 G49 G17\nT1 M6\nG0 X30 Y20 Z5\nG1 Z-1 F500\n"
        "G3 X40 Y30 I0 J10\nG1 X60\nG2 X70 Y20 I0 J-10\nG2 X30 Y20 I-20 J0\nG0 Z5\nM30\n%\n";
    const std::string absolute =
        "%\nG90 G94 G40 G49 G17\nT1 M6\nG0 X30 Y20 Z5\nG1 Z-1 F500\n"
        "G3 X40 Y30 I30 J30\nG1 X60\nG2 X70 Y20 I60 J20\nG2 X30 Y20 I50 J20\nG0 Z5\nM30\n%\n";
    const ProgramExtents a = Extents(relative);
    const ProgramExtents b = Extents(absolute);
    ASSERT_TRUE(a.MinMaxValid);
    // Exact equality is meant here: both programs must come down to the same stored numbers, not
    // merely close ones.
    EXPECT_TRUE(a.MinWCS == b.MinWCS);
    EXPECT_TRUE(a.MaxWCS == b.MaxWCS);
    EXPECT_NEAR(a.MinWCS.x, 30, 1e-4);
    EXPECT_NEAR(a.MaxWCS.x, 70, 1e-4);
    // The last arc runs clockwise from (70, 20) around (50, 20) with radius 20, so it passes (50,
    // 0).
    EXPECT_NEAR(a.MinWCS.y, 0, 1e-4);  // the last arc dips to the circle's bottom
    EXPECT_NEAR(a.MaxWCS.z, 5, 1e-4);
    EXPECT_EQ(Joined(ParseProgram(relative).Texts), Joined(ParseProgram(absolute).Texts));
}

// The loader with files of every kind, and its messages.
class BadFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMachineState();
        TLog::Reset();
        ResetMsgPort();
        // The tests compare complete Czech messages, so the texts must be set up before a load can
        // post one.
        InitCzech();
        SetMsgPresenter(presenter_);
        SetLoadedProgram(std::make_shared<const NcProgram>());
        // Process id and test name keep tests that run in parallel apart. Clearing the directory
        // first removes what an interrupted run with the same id may have left.
        dir_ = fs::temp_directory_path() / ("mivora-bad-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        settings_.Parser.CycleName = CycleName;
        for (int t = 0; t <= 64; ++t)
            settings_.Analysis.Show[t] = true;
    }
    void TearDown() override
    {
        ResetMsgPort();
        fs::remove_all(dir_);
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (dir_ / name).string();
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before a loader opens it. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Runs one load to its end on the calling thread's schedule. No timer runs in the test, so
    // OnTimer is called by hand after Wait, and the code is read after that.
    int32_t Load(TLoadData& loader, const std::string& path)
    {
        EXPECT_TRUE(loader.Start(path, settings_));
        loader.Wait();
        loader.OnTimer();
        return loader.ErrCode();
    }

    // Returns an empty string when nothing was shown, so a missing message fails the comparison
    // instead of reading the back of an empty list.
    std::string LastMessage() const
    {
        const auto messages = presenter_->Messages();
        return messages.empty() ? std::string() : messages.back().Text;
    }

    static bool LogHas(const std::string& text)
    {
        for (const std::string& line : TLog::SysLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::shared_ptr<RecordingPresenter> presenter_ = std::make_shared<RecordingPresenter>();
    fs::path dir_;
    LoaderSettings settings_;
};

// Puts a zero byte after each character, low byte first. This is right for ASCII input only.
std::string Utf16LeWithoutBom(const std::string& ascii)
{
    std::string bytes;
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

TEST_F(BadFiles, FilesThatAreNotNcTextAreNamedSo)
{
    // Opening a pipe for reading blocks until a writer appears, and there is none here. The loader
    // therefore has to look at the file type first; otherwise this test hangs.
    const std::string fifo = (dir_ / "pipe.nc").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* log;
    };
    // The picture bytes contain zeros, so the length 16 is passed explicitly; without it the
    // string would end after the first 8 bytes.
    const Case cases[] = {
        {fifo, "not a regular file"},
        {Write("utf16.nc", Utf16LeWithoutBom("T1\r\nG0 X0 Y0 Z0\r\n")), "not text"},
        {Write("picture.nc", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), "not text"},
    };
    for (const Case& c : cases) {
        TLoadData loader;
        EXPECT_EQ(Load(loader, c.path), kErrNotText) << c.path;
        EXPECT_EQ(LastMessage(), "Chyba při načítání G-kódu\r\nSoubor " + c.path +
                                     " není textový soubor nebo má neznámé kódování." + "\r\n" +
                                     "Soubor zřejmě není NC program.");
        // The operator gets the same message in all three cases; the log is what tells the reasons
        // apart.
        EXPECT_TRUE(LogHas(c.log)) << c.path;
    }
    TLoadData loader;
    // The same UTF-16 text loads once the byte order mark FF FE precedes it, so the refusal above
    // hangs on the missing mark and not on the encoding.
    EXPECT_EQ(Load(loader, Write("utf16bom.nc", "\xFF\xFE" + Utf16LeWithoutBom("T1\r\nG0 X0 Y0 Z0\r\n"))), kLoadOk);
}

TEST_F(BadFiles, MessagesOfTheRefusedLines)
{
    struct Case {
        const char* program;
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {"T1\nG20\n", kErrInchProgram,
         "Program je v palcích (G20 na řádku 2), ale souřadnice se nepřepočítávají na milimetry.\r\n\r\n"
         "Nastavte v souboru Gcode.gcfg NasobitelSouradnic='25,4' (posuvy v palcích za minutu také "
         "NasobitelRychlosti='25,4') a načtěte soubor znova."},
        {"T1\nG0 X0 Y0 Z0\nG2 X10 Y0 R1\n", kErrDegenerateArc,
         "Oblouk na řádku 3 nelze provést: má nulový poloměr, střed v počátečním bodě "
         "nebo koncový bod mimo kružnici.\r\n\r\nStřed I, J, K se čte jako poloha (při G91 vůči začátku oblouku).\r\n"
         "Program se středy vůči začátku oblouku potřebuje na začátku G91.1.\r\n"
         "Opravte oblouk v NC souboru a načtěte soubor znova."},
        {"T1\nG0 X0 Y0 Z0\nG1 X1 F0\n", kErrBadFeed, "Neplatný posuv F na řádku 3: posuv musí být větší než 0."},
        {"T1\nG0 X0 Y0 Z0\nG3 X10 Y0 R99999999999999999999999\n", kErrArcTooFine,
         "Oblouk na řádku 3 nelze provést: je tak velký, že by se musel rozdělit na více než 1000000 úseků."
         "\r\n\r\nZkontrolujte poloměr R nebo střed I, J, K a načtěte soubor znova."},
        {"T1\nG0 X0 Y0 Z0\nG1 Z-9999999999999999999999999999999999999999999999\n", kErrNumberOutOfRange,
         "Číslo na řádku 3 je příliš velké, nelze s ním počítat.\r\nOpravte ho v NC souboru a načtěte soubor znova."},
    };
    // Each round overwrites bad.nc and uses a new loader, while the presenter collects messages
    // across rounds; LastMessage picks the newest.
    for (const Case& c : cases) {
        TLoadData loader;
        EXPECT_EQ(Load(loader, Write("bad.nc", c.program)), c.code) << c.program;
        EXPECT_EQ(LastMessage(), std::string("Chyba při načítání G-kódu\r\n") + c.message);
    }
}

// Builds a program of count circles of radius 15 around (15, 0): the G2 lines give no end point,
// so each arc ends where it starts. A line has 10 characters, and reserving 11 for each avoids
// regrowing the string for large counts.
std::string FullCircles(int count)
{
    std::string text = "T1\nG0 X0 Y0 Z0\nG1 Z-1 F300\n";
    text.reserve(text.size() + static_cast<size_t>(count) * 11);
    for (int i = 0; i < count; ++i)
        text += "G2 I15 J0\n";
    return text + "M30\n";
}

// A million full circles would need gigabytes of display vertices: the load is refused as
// soon as the count passes what this machine's memory can hold, before any buffer is made.
TEST_F(BadFiles, FullCircleFloodIsRefusedBeforeTheDisplayIsBuilt)
{
    settings_.Toolpath.VertexBudget = 50'000'000;  // a machine with 2.4 GB of memory
    TLoadData loader;
    EXPECT_EQ(Load(loader, Write("flood.nc", FullCircles(1'000'000))), kErrOutOfMemory);
    EXPECT_EQ(LastMessage(), "Chyba při načítání G-kódu\r\nProgram je příliš velký, pro jeho načtení nestačí paměť.");
    EXPECT_TRUE(LogHas("Err:Toolpath display too large"));
    // A refused load still leaves a result object. Its small toolpath shows that the vertex
    // buffers were not made.
    ASSERT_TRUE(loader.Result());
    EXPECT_LT(loader.Result()->Toolpath.MemoryBytes(), 1'000'000u);

    // The budget of this machine takes a program of ordinary size.
    settings_.Toolpath.VertexBudget = ToolpathSettings::FromMachine().VertexBudget;
    EXPECT_GT(settings_.Toolpath.VertexBudget, 10'000'000);
    EXPECT_EQ(Load(loader, Write("circles.nc", FullCircles(1000))), kLoadOk);
}

TEST_F(BadFiles, DumpsStopBeforeTheDiskFillsAndTheLoadGoesOn)
{
    settings_.Dumps = {true, dir_.string()};
    // The free space can never reach this reserve, so writing stops before the first byte while
    // the load itself still succeeds.
    settings_.Dumps.KeepFree = UINT64_MAX / 2;  // more than any disk has
    TLoadData loader;
    EXPECT_EQ(Load(loader, Write("small.nc", FullCircles(10))), kLoadOk);
    EXPECT_TRUE(LogHas("Err:Dump file stopped, disk nearly full"));
    // The file must exist even when the dump was stopped, since file_size throws for a missing
    // one.
    EXPECT_EQ(fs::file_size(dir_ / "DumpView.txt"), 0u);

    // With no reserve the second load writes to the same path, and the empty file from the first
    // must be replaced by a full dump.
    settings_.Dumps.KeepFree = 0;
    EXPECT_EQ(Load(loader, Write("small.nc", FullCircles(10))), kLoadOk);
    EXPECT_GT(fs::file_size(dir_ / "DumpView.txt"), 1000u);
}

TEST_F(BadFiles, RecordDumpsOfARefusedProgramAreAbandoned)
{
    // The flag is already set when the dump starts, so nothing may reach the file. The target
    // keeps just a pointer to it, so the flag has to outlive the dump.
    const std::atomic<bool> refused{true};
    DumpTarget target{true, dir_.string()};
    target.Abandon = &refused;
    const ParsedProgram p = ParseProgram(FullCircles(100'000));
    WriteDumpGCL(target, p.Data);
    EXPECT_EQ(fs::file_size(dir_ / "DumpGCL.txt"), 0u);
    EXPECT_TRUE(LogHas("Err:Dump file stopped, program refused"));
}

}  // namespace
}  // namespace mivora::test
