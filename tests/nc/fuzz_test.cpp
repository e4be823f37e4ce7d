// Random, mangled and truncated programs: every stage of a load must finish without a
// crash or a hang, and whatever it builds must be consistent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/message_port.h"
#include "nc/loader.h"
#include "nc_test_util.h"

namespace mivora::test {
namespace {

namespace fs = std::filesystem;

// Makes all its texts from one random generator, so a text depends on the seed and on every call
// made before it. Adding or moving a call changes all the programs that follow in the same test.
class ProgramSoup {
public:
    explicit ProgramSoup(unsigned seed) : random_(seed) {}

    // NC-like lines: known and unknown words, odd numbers, comments, stray characters.
    std::string Program()
    {
        std::string text;
        const int lines = Pick(1, 40);
        for (int i = 0; i < lines; ++i) {
            // A line may get no words at all, which gives blank lines and lines of a comment
            // alone. One word in five is joined to the next without a space, so that words also
            // have to be split where nothing separates them.
            const int words = Pick(0, 6);
            for (int w = 0; w < words; ++w)
                text += Word() + (Pick(0, 4) ? " " : "");
            // About one line in seven ends in a comment, and the bracket of the first kind is left
            // open on purpose. Of the line ends, one in nine is not a plain newline but, equally
            // often, a CR LF or a lone CR.
            if (Pick(0, 6) == 0)
                text += Pick(0, 1) ? "(note" : "; remark";
            text += Pick(0, 8) ? "\n" : (Pick(0, 1) ? "\r\n" : "\r");
        }
        return text;
    }

    std::string Bytes()
    {
        // The length may be 0, and zero bytes may stand anywhere in the text; the string carries
        // its own length, so they do not end it.
        std::string text(static_cast<size_t>(Pick(0, 3000)), '\0');
        for (char& c : text)
            c = static_cast<char>(Pick(0, 255));
        return text;
    }

    // The text cut off at a random place and with a few bytes changed.
    std::string Mangled(const std::string& text)
    {
        // The cut may leave nothing or the whole text. The loop tests for empty because the index
        // is picked from 0 to size - 1, and Pick must not be given a range that ends at -1.
        std::string cut = text.substr(0, static_cast<size_t>(Pick(0, static_cast<int>(text.size()))));
        for (int i = Pick(0, 3); i > 0 && !cut.empty(); --i)
            cut[static_cast<size_t>(Pick(0, static_cast<int>(cut.size()) - 1))] = static_cast<char>(Pick(0, 255));
        return cut;
    }

    // Both ends are included and low must not be above high. Used as a condition, Pick(0, n) is
    // false once in n + 1 calls: Pick(0, 4) gives 0 one time in five.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

private:
    std::string Word()
    {
        static const char* const kCodes[] = {"G0",  "G1",  "G00", "G01", "G2",  "G3",  "G02", "G03", "G4",  "G17",
                                             "G18", "G19", "G20", "G21", "G28", "G30", "G40", "G80", "G81", "G82",
                                             "G83", "G84", "G85", "G89", "G90", "G91", "M0",  "M03", "M30", "M70",
                                             "T1",  "T2",  "T64", "T65", "g1",  "m5",  "%",   "O100"};
        // As an array of characters this also holds the closing zero: 19 letters make a size of
        // 20, so the last letter is at 18, which is why the picks below end at size - 2.
        static const char kLetters[] = "XYZIJKRQPFSNATMGxyz";
        switch (Pick(0, 3)) {
            case 0:
                return kCodes[Pick(0, static_cast<int>(std::size(kCodes)) - 1)];
            case 1:
                return std::string(1, kLetters[Pick(0, static_cast<int>(std::size(kLetters)) - 2)]) + Number();
            case 2:
                return std::string(1, kLetters[Pick(0, static_cast<int>(std::size(kLetters)) - 2)]) +
                       (Pick(0, 1) ? " " : "") + Number();
            default:
                // One character of the nine is picked and repeated one to three times, giving
                // stray signs, points and brackets such as "--" or "]]]".
                return std::string(static_cast<size_t>(Pick(1, 3)), "-.+ 0#[]*"[Pick(0, 8)]);
        }
    }

    std::string Number()
    {
        switch (Pick(0, 9)) {
            case 0:
                return std::string(static_cast<size_t>(Pick(1, 45)), '9');  // beyond float, or beyond double
            case 1:
                return "0.0000" + std::to_string(Pick(1, 9));  // tiny steps and radii
            case 2:
                // A sign without digits, and below it a number with a second point, are malformed
                // on purpose: the parser has to refuse or read them without losing its way.
                return "-";
            case 3:
                return "1.2.3";
            default:
                return (Pick(0, 2) ? "" : "-") + std::to_string(Pick(0, 300)) +
                       (Pick(0, 1) ? "." + std::to_string(Pick(0, 999)) : "");
        }
    }

    std::mt19937 random_;
};

// Runs the parser passes, the analysis and the display preparation the way the loader
// does, and checks what they built. True when every stage passed.
bool LoadAndCheck(const std::string& text, bool firstMoveCheck)
{
    ParserSettings settings = DefaultParserSettings();
    settings.Config.FirstMoveCheck = firstMoveCheck;
    settings.AproachDist = 0.3;
    const ParsedProgram p = ParseProgram(text, settings);
    // A refused program is an ordinary outcome and no test failure, so it only returns false. The
    // expectations further down apply to programs that got through the stage before them.
    if (p.Fault.Failed())
        return false;
    EXPECT_EQ(p.Data.size(), static_cast<size_t>(p.Counted));
    TLoadProgress progress;
    LoadFault fault;
    ProgramExtents extents;
    AnalysisSettings analysis;
    AnalyseProgram(p.Data, analysis, extents, fault, progress);
    if (fault.Failed())
        return false;
    ToolpathSettings view;
    view.ViewOsOut = 0.01;
    view.ViewSegmentLength = 7;
    TToolpath toolpath;
    if (!BuildToolpath(p.Data, view, toolpath, fault, progress, {}))
        return false;
    // Goes through tools 1 to 64 whether or not the program uses them, so the list of an unused
    // tool must agree with the walk over the records too.
    for (int t = 1; t <= 64; ++t) {
        for (const FeedKind kind : {kWorkFeed, kRapidFeed}) {
            const TLineList& list = toolpath.ToolSegmentTable[t].Lines[kind];
            // The display list is compared bit for bit with vertices taken from the same records
            // and the same view by a separate helper. Both sides must get the same view settings,
            // or they would differ for no fault of the list.
            EXPECT_TRUE(SameBits(VerticesOf(list), WalkedVertices(p.Data, view, t, kind)));
            // Adds up the points of the segments to compare them with the total the list keeps for
            // itself. Each segment must hold an even number, as an odd one would split a pair of
            // points between two segments.
            int64_t held = 0;
            for (const TSegment& s : list.Segment) {
                EXPECT_EQ(s.Count, s.PtsInSegment);
                EXPECT_EQ(s.PtsInSegment % 2, 0);
                held += s.PtsInSegment;
            }
            EXPECT_EQ(held, list.PtCnt);
        }
    }
    return true;
}

TEST(Fuzz, RandomProgramsLoadConsistently)
{
    ProgramSoup soup(20261217);
    int complete = 0;
    // Random arcs are seldom on their circle and random feeds often not above 0: most such
    // programs are refused early, so it takes many to get enough through.
    for (int i = 0; i < 1500; ++i) {
        // Half of them start as a program should, so that they get past the first checks.
        const std::string text = (i % 2 ? "T1\nG0 X0 Y0 Z0\n" : "") + soup.Program();
        SCOPED_TRACE(text);
        // The two choices run at different paces, so all four combinations come equally often: i =
        // 0 and 1 have the first-move check on, 2 and 3 have it off, and the odd ones carry the
        // proper start. A completed load adds 1.
        complete += LoadAndCheck(text, i % 4 < 2);
        // The expectations in LoadAndCheck do not stop the loop by themselves. Leaving at the
        // first failure keeps the report to the one program shown by the trace.
        if (HasFailure())
            return;
    }
    // Without this floor the test would also pass if the parser refused every program and the
    // later stages never ran.
    EXPECT_GT(complete, 100);  // enough of them reach the display buffers
}

TEST(Fuzz, RandomBytesLoadConsistently)
{
    // The results are not counted, since random bytes are not expected to make a program; what
    // matters is that each load ends and that anything built is consistent.
    ProgramSoup soup(5);
    for (int i = 0; i < 150; ++i)
        LoadAndCheck(soup.Bytes(), i % 2 == 0);
}

TEST(Fuzz, TruncatedAndDamagedRealProgramsLoadConsistently)
{
    // One soup serves all the files, and a directory is listed in no promised order, so the damage
    // a given file gets may differ from one machine to another.
    ProgramSoup soup(11);
    for (const fs::path& dir : {fs::path(MIVORA_SOURCE_DIR) / "data" / "samples", fs::path(MIVORA_TEST_DATA)}) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() != ".nc")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            for (int i = 0; i < 30; ++i)
                LoadAndCheck(soup.Mangled(text.str()), i % 3 != 0);
        }
    }
}

// Mostly plain motion lines, in the shapes the parser's shortcut takes and just beside them.
std::string MotionProgram(ProgramSoup& soup)
{
    // The letter after a percent sign picks only the kind of number: a to d are alike and drawn
    // anew each time, so X%a X%b gets two values. t gives a tool from 1 to 3, and s a value from
    // 0.00 to 0.099.
    static const char* const kLines[] = {"G1 X%a Y%b",
                                         "X%a",
                                         "Y%b Z%c",
                                         "G0 Z%c",
                                         "G00 X%a Y%b Z%c",
                                         "G01 X%a",
                                         "G2 X%a Y%b I%c J%d",
                                         "G3 X%a Y%b R%c",
                                         "G02 I%c J%d",
                                         "X%a Y%b R%c",
                                         "G1 X%a X%b",
                                         "G1 X %a",
                                         "G1 X%aY%b",
                                         "G1 X%a F%b",
                                         "G4 X%a",
                                         "G91",
                                         "G90",
                                         "G18",
                                         "G17",
                                         "G19 G2 Y%a Z%b J%c K%d",
                                         "T%t",
                                         "M3",
                                         "G81 X%a Y%b Z%c",
                                         "G83 X%a Z%c Q%d",
                                         "G1 X%a ;cut",
                                         "G1 K%a",
                                         "G0 X%a R%b",
                                         "N5 G1 X%a",
                                         "G1 X%a A%b",
                                         "g1 x%a y%b",
                                         "g01 z%c",
                                         "x%a",
                                         "g0 x%a",
                                         "g2 x%a y%b i%c j%d",
                                         "G1 X%a\t",
                                         "G21 G1 X%a",
                                         "G1 X%s",
                                         "Y%s",
                                         "g1",
                                         "G01",
                                         "g01",
                                         "G1",
                                         ""};
    std::string text = soup.Pick(0, 3) ? "T1\nG0 X0 Y0 Z0\n" : "";
    const int lines = soup.Pick(1, 60);
    for (int i = 0; i < lines; ++i) {
        const std::string pattern = kLines[soup.Pick(0, static_cast<int>(std::size(kLines)) - 1)];
        for (size_t k = 0; k < pattern.size(); ++k) {
            if (pattern[k] != '%') {
                text += pattern[k];
                continue;
            }
            // Steps onto the letter, and the loop's own step then passes it; this relies on every
            // percent sign in the table being followed by one. One ordinary number in ten is a
            // digit with a bare point, such as "7.", the others look like "-12.345".
            const char what = pattern[++k];
            if (what == 't')
                text += std::to_string(soup.Pick(1, 3));
            else if (what == 's')  // short enough to be merged
                text += "0.0" + std::to_string(soup.Pick(0, 99));
            else if (soup.Pick(0, 9) == 0)
                text += std::to_string(soup.Pick(0, 9)) + ".";
            else
                text += (soup.Pick(0, 2) ? "" : "-") + std::to_string(soup.Pick(0, 40)) + "." +
                        std::to_string(soup.Pick(0, 999));
            (void)what;
        }
        text += "\n";
    }
    return text;
}

TEST(Fuzz, SimpleLineShortcutGivesTheSameRecords)
{
    ProgramSoup soup(314);
    ParserSettings fast = DefaultParserSettings();
    fast.InputFiltr = 0.05;
    // Copied after the filter is set, so that the two settings differ in the shortcut alone.
    // Anything set later has to be set in both, as the first-move check is in the loop.
    ParserSettings full = fast;
    full.SimpleLineShortcut = false;
    for (int i = 0; i < 800; ++i) {
        const std::string text = MotionProgram(soup);
        fast.Config.FirstMoveCheck = full.Config.FirstMoveCheck = i % 3 != 0;
        const ParsedProgram a = ParseProgram(text, fast);
        const ParsedProgram b = ParseProgram(text, full);
        // Refused programs are compared as well: both ways must stop with the same fault, not
        // merely agree on the programs they accept.
        ASSERT_EQ(a.Fault.ErrCode, b.Fault.ErrCode) << text;
        ASSERT_EQ(a.Fault.ErrTmp, b.Fault.ErrTmp) << text;
        ASSERT_EQ(a.Counted, b.Counted) << text;
        ASSERT_EQ(a.Aplane, b.Aplane) << text;
        ASSERT_EQ(a.Data.size(), b.Data.size()) << text;
        for (size_t r = 0; r < a.Data.size(); ++r) {
            // Works on copies, because the Comment fields are cleared before the records are
            // compared. The comment texts are looked up first, each in its own program, so equal
            // texts pass even where the two fields hold different numbers.
            RGcodeLine x = a.Data[r], y = b.Data[r];
            ASSERT_EQ(a.Data.Comment(x), b.Data.Comment(y)) << text;
            x.Comment = y.Comment = 0;
            ASSERT_TRUE(x == y) << text << "record " << r << ": " << a.Texts[r] << " / " << b.Texts[r];
        }
    }
}

// The whole loader, threads and all, over a few random files.
TEST(Fuzz, LoaderEndsEveryLoad)
{
    ResetMsgPort();
    const fs::path dir = fs::temp_directory_path() / ("mivora-fuzz-loader-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ProgramSoup soup(99);
    LoaderSettings settings;
    settings.Parser = DefaultParserSettings();
    settings.Parser.Config.FirstMoveCheck = false;
    // One loader takes all 25 loads in turn, so state left behind by one load would show in the
    // next.
    TLoadData loader;
    for (int i = 0; i < 25; ++i) {
        const std::string path = (dir / "fuzz.nc").string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the loader opens it. Every fifth file is raw bytes, five of the 25.
        std::ofstream(path, std::ios::binary) << (i % 5 == 0 ? soup.Bytes() : "T1\nG0 X0 Y0 Z0\n" + soup.Program());
        ASSERT_TRUE(loader.Start(path, settings));
        // The wait has to come before the timer call: the tick is then taken after the load has
        // ended. Success and refusal both pass, only a load that still counts as running fails.
        loader.Wait();
        const LoadTick tick = loader.OnTimer();
        EXPECT_NE(tick.Phase, LoadTick::State::Loading);
        EXPECT_NE(loader.ErrCode(), kLoadRunning);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mivora::test
