// The NC parser: small programs and the records (as listing texts) or the error they give.
#include <gtest/gtest.h>

#include <functional>

#include "nc/word_line.h"
#include "nc_test_util.h"

namespace mivora::test {
namespace {

// One program text with either the records or the error that parsing it must give. An expected
// error code of -1 is what the fault holds after a parse without error, so cases that expect
// records can leave errCode and errTmp at their defaults.
struct ParserCase {
    const char* name;
    const char* program;
    const char* expected;  // records, one listing text per line; ignored when an error is expected
    int32_t errCode = -1;
    // Compared only when errCode is positive. In the table it is the tool in force when the error
    // came, such as 3 for a bad rapid after T3, 0 when no tool word came before, or the refused
    // number itself for T65.
    int32_t errTmp = 0;
    // Changes the default settings before the parse. Cases that run with the defaults leave it
    // null.
    std::function<void(ParserSettings&)> adjust = nullptr;
};
// Names the case in test listings instead of a byte dump of the struct.
void PrintTo(const ParserCase& c, std::ostream* os)
{
    *os << c.name;
}

// For cases whose first move leaves out axes or comes before a tool word.
void CheckOff(ParserSettings& s)
{
    // With the check on, "N10 G1 X5 F200 S12000 M3 T2" ends in error 2 for tool 2. With it off the
    // same move is kept, and its missing Y and Z are filled from the starting position.
    s.Config.FirstMoveCheck = false;
}

// Programs start with a tool and a complete first rapid unless the case is about them.
const ParserCase kCases[] = {
    {"LowerCaseWithParenthesisComment", "G0 X0 Y0 Z0\ng1 x10 (cut)\n", "G0 X0.000 Y0.000 Z0.000\nG1 X10.000 ;cut)\n",
     -1, 0, CheckOff},
    {"WordsOfALineInTheirFixedOrder", "N10 G1 X5 F200 S12000 M3 T2 (drill)\n",
     "T2 ;drill)\nF200.000\nS12000\nM3\nG1 X5.000 Y0.000 Z0.000\n", -1, 0, CheckOff},
    {"FirstMoveAfterToolNeedsEveryAxis", "N10 G1 X5 F200 S12000 M3 T2\n", "", 2, 2},
    {"FirstMoveOfTheFileCarriesAllAxes", "G1 X5\nG1 Y3\n", "G1 X5.000 Y0.000 Z0.000\nG1 Y3.000\n", -1, 0, CheckOff},
    {"MotionBeforeAnyTool", "G0 X0 Y0 Z0\n", "", 4, 0},
    {"MissingXAfterToolChange", "T3\nG0 Y0 Z0\n", "", 1, 3},
    {"MissingZAfterToolChange", "T1\nG0 X0 Y0 Z5\nT4\nG0 X1 Y1\n", "", 3, 4},
    {"MCodes", "T1\nG0 X0 Y0 Z0\nM03 X5\nM70\nM12\nM2\nM3.5\nM08 M09\nM30\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nM3\nG0 X5.000\nM\nM\nM\nM30\n"},
    {"AbsoluteBeforeMoveAndDwellBeforeMove", "T1\nG0 X0 Y0 Z0\nG90 G1 X25\nG1 X5 G4 X2\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG90\nG1 X25.000\nG4 X5.000\nG1 X2.000\n"},
    {"ShortMovesMergeAndFlushBeforeTheNextCode", "T1\nG0 X0 Y0 Z0\nG1 X0.006\nG1 X0.012\nG1 X0.018\nM5\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG1 X0.012\nG1 X0.018 Y0.000 Z0.000\nM5\n", -1, 0,
     [](ParserSettings& s) { s.InputFiltr = 0.01; }},
    {"CoordinateOnlyLineDoesNotFlushAPendingFeed", "T1\nG0 X0 Y0 Z0\nG1 X0.006\nX0.009\nX0.02\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG1 X0.020\n", -1, 0, [](ParserSettings& s) { s.InputFiltr = 0.01; }},
    {"FullCircleByCentreOnly", "T1\nG0 X0 Y0 Z0\nG2 I5 J0 (circle)\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG2 X10.000 Y0.000 Z0.000 I5.000 J0.000 K0.000\n"
     "G2 X0.000 Y0.000 Z0.000 I5.000 J0.000 K0.000\n"},
    {"RadiusArcs", "T1\nG0 X0 Y0 Z0\nG2 X10 Y0 R5\nG0 X0 Y0\nG2 X10 Y0 R6\nG0 X0 Y0\nG3 X10 Y0 R6\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG2 X10.000 Y0.000 Z0.000 I5.000 J0.000 K0.000\nG0 X0.000\n"
     "G2 X10.000 Y0.000 Z0.000 I5.000 J-3.317 K0.000\nG0 X0.000\nG3 X10.000 Y0.000 Z0.000 I5.000 J3.317 K0.000\n"},
    {"NegativeRadiusTakesTheLongArc", "T1\nG0 X0 Y0 Z0\nG2 X10 Y0 R-6\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG2 X10.000 Y0.000 Z0.000 I5.000 J3.317 K0.000\n"},
    {"RadiusArcInXzPlaneTurnsTheOtherWay", "T1\nG0 X0 Y0 Z0\nG18\nG2 X10 Z0 R6\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG18\nG2 X10.000 Y0.000 Z0.000 I5.000 J0.000 K3.317\n"},
    {"CentreWordsAbsoluteUnderG90RelativeUnderG91", "T1\nG0 X10 Y10 Z0\nG3 X20 Y10 I15 J10\nG91\nG3 X-10 Y0 I-5 J0\n",
     "T1\nG0 X10.000 Y10.000 Z0.000\nG3 X20.000 Y10.000 Z0.000 I15.000 J10.000 K0.000\nG91\n"
     "G3 X10.000 Y10.000 Z0.000 I15.000 J10.000 K0.000\n"},
    {"YzPlaneCentreFromJAndK", "T1\nG0 X0 Y0 Z0\nG19 G3 Y10 Z0 J5 K0 I99\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG19\nG3 X0.000 Y10.000 Z0.000 I0.000 J5.000 K0.000\n"},
    {"ModalArcLines", "T1\nG0 X0 Y0 Z0\nG2 X10 Y0 R5\nX0 Y0 R5\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG2 X10.000 Y0.000 Z0.000 I5.000 J0.000 K0.000\n"
     "G2 X0.000 Y0.000 Z0.000 I5.000 J0.000 K0.000\n"},
    {"PeckDrilling", "T1\nG0 X0 Y0 Z0\nG83 Z-10 Q3\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG1 Z-3.000 ;Cyklus G83\nG0 Z0.000\nG0 Z-3.000\nG1 Z-6.000 ;Cyklus G83\n"
     "G0 Z0.000\nG0 Z-6.000\nG1 Z-9.000 ;Cyklus G83\nG0 Z0.000\nG0 Z-9.000\nG1 Z-10.000 ;Cyklus G83\n"
     "G0 Z0.000\nG0 Z0.000 ;Konec cyklu\n"},
    {"PeckDrillingWithDwellAndApproach", "T1\nG0 X0 Y0 Z0\nG83 X5 Z-4 Q2 P1.5\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG0 X5.000 ;Cyklus G83\nG1 Z-2.000\nG4 X1.500 ;Prodleva\nG0 Z0.000\n"
     "G0 Z-1.500\nG1 Z-4.000\nG4 X1.500 ;Prodleva\nG0 Z0.000\nG0 Z0.000 ;Konec cyklu\n",
     -1, 0, [](ParserSettings& s) { s.AproachDist = 0.5; }},
    {"PeckDrillingWithoutQ", "T1\nG0 X0 Y0 Z0\nG83 X5 Z-4\n", "", 9, 1},
    {"PeckDrillingWithZeroQ", "T2\nG0 X0 Y0 Z0\nG83 X5 Z-4 Q0\n", "", 9, 2},
    {"PeckDrillingReusesItsQ", "T1\nG0 X0 Y0 Z0\nG83 X5 Z-2 Q2\nG83 X6 Z-2\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG0 X5.000 ;Cyklus G83\nG1 Z-2.000\nG0 Z0.000\nG0 Z0.000 ;Konec cyklu\n"
     "G0 X6.000 ;Cyklus G83\nG1 Z-2.000\nG0 Z0.000\nG0 Z0.000 ;Konec cyklu\n"},
    {"DrillThenCoordinatesMoveRapid", "T1\nG0 X0 Y0 Z0\nG81 X10 Y10 Z-5\nX20 Y20\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG0 X10.000 Y10.000 ;Cyklus G81\nG1 X10.000 Y10.000 Z-5.000\n"
     "G0 X10.000 Y10.000 Z0.000 ;Konec cyklu\nG0 X20.000 Y20.000\n"},
    {"DrillReusesTheDepth", "T1\nG0 X0 Y0 Z2\nG81 X1 Y1 Z-3\nG81 X2 Y1\n",
     "T1\nG0 X0.000 Y0.000 Z2.000\nG0 X1.000 Y1.000 ;Cyklus G81\nG1 X1.000 Y1.000 Z-3.000\n"
     "G0 X1.000 Y1.000 Z2.000 ;Konec cyklu\nG0 X2.000 ;Cyklus G81\nG1 X2.000 Y1.000 Z-3.000\n"
     "G0 X2.000 Y1.000 Z2.000 ;Konec cyklu\n"},
    {"DrillAtTheStartLevelKeepsNoZ", "T1\nG0 X0 Y0 Z0\nG82 X3 Y0 Z0 P2\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG0 X3.000 ;Cyklus G82\nG1 X3.000 Y0.000\nG4 X2.000\n"
     "G0 X3.000 Y0.000 ;Cyklus G82\n"},
    {"BoreWithDwell", "T1\nG0 X0 Y0 Z1\nG89 X2 Y0 Z-1 P0.5\nX3\n",
     "T1\nG0 X0.000 Y0.000 Z1.000\nG0 X2.000 ;Cyklus G89\nG1 Z-1.000\nG4 X0.500 ;Prodleva\n"
     "G1 Z1.000 ;Konec cyklu\nG1 X3.000\n"},
    {"CycleRightAfterToolChangeCarriesEverything", "T1\nG85 X1 Y2 Z-1\nG0 X1\n", "", 2, 1},
    {"CycleRightAfterToolChangeNeedsXY", "T5\nG81 Y2 Z-1\n", "", 1, 5},
    {"CoordinatesAfterPeckDrillingAreDropped", "T1\nG0 X0 Y0 Z0\nG83 Z-1 Q1\nX5 Y5\nX6 (kept)\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG1 Z-1.000 ;Cyklus G83\nG0 Z0.000\nG0 Z0.000 ;Konec cyklu\n ;kept)\n"},
    {"CycleWithoutExpanderMovesInTheModalMode", "T1\nG0 X0 Y0 Z0\nG1 X1\nG84 X2 Z-3 R1\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG1 X1.000\nG1 X2.000 Z-3.000\n"},
    {"ToolNumbersOutOfRange", "T65\n", "", 6, 65},
    {"ToolZero", "T0.4\n", "", 6, 0},
    {"ProgramEndStopsParsing", "T1\nG0 X0 Y0 Z0\nM30\nG0 X5\nT99\n", "T1\nG0 X0.000 Y0.000 Z0.000\nM30\n"},
    {"CommentsAndBlankLinesOnly", "; header\n\n(only a comment)\n   \n", ""},
    {"SkippedLinesWithUnitsOrProbes", "T1\nG21 G0 X0 Y0 Z0\nG0 X1 Y1 Z1\ng30\nG31 Z-5\n",
     "T1\nG0 X1.000 Y1.000 Z1.000\n"},
    {"CommentOfAnUnknownLineStays", "T1\nG0 X0 Y0 Z0\nG64 P0.01 ;smooth\n", "T1\nG0 X0.000 Y0.000 Z0.000\n ;smooth\n"},
    {"ParenthesisCommentBeforeSemicolon", "T1 (six mm) ; old name\n", "T1 ;six mm) \n"},
    {"PlanesAndIncremental", "T1\nG0 X0 Y0 Z0\nG17 G91\nG1 X1 Y1\nX1\nG90 G0 X0\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG17\nG91\nG1 X1.000 Y1.000\nG1 X2.000\nG90\nG0 X0.000\n"},
    {"PlainG1WithoutCoordinatesIsNotAdded", "T1\nG0 X0 Y0 Z0\nG1\nG01\nG0\n", "T1\nG0 X0.000 Y0.000 Z0.000\nG0\n"},
    {"MalformedNumbersCountAsAbsent", "T1\nG0 X0 Y0 Z0\nG1 X1-2 Y1..5 Z-3\nG0 X+5\n",
     "T1\nG0 X0.000 Y0.000 Z0.000\nG1 Z-3.000\nG0\n"},
    {"SpacesBetweenLetterAndNumber", "T1\nG0 X 1 Y  2 Z 3\nG1X4Y5Z6\n",
     "T1\nG0 X1.000 Y2.000 Z3.000\nG1 X4.000 Y5.000 Z6.000\n"},
    {"ScaleFactors", "T1\nG0 X1 Y2 Z0 F10 S100\nG4 X2\nG83 X2 Z-1 Q20 P2\n",
     "T1\nF1.000\nS200\nG0 X25.400 Y50.800 Z0.000\nG4 X6.000\nG0 X50.800 ;Cyklus G83\nG1 Z-20.000\n"
     "G4 X6.000 ;Prodleva\nG0 Z0.000\nG0 Z-20.000\nG1 Z-25.400\nG4 X6.000 ;Prodleva\nG0 Z0.000\n"
     "G0 Z0.000 ;Konec cyklu\n",
     -1, 0,
     [](ParserSettings& s) {
         // Scales X1 to 25.400, Y2 to 50.800 and the depth Z-1 to -25.400. The Q step is not
         // scaled: Q20 puts the first peck at Z-20.000 and the second at the full depth.
         s.Config.NasobitelSouradnic = 25.4;
         // F10 becomes 1.000.
         s.Config.NasobitelRychlosti = 0.1;
         // S100 becomes 200.
         s.Config.NasobitelOtacek = 2;
         // Applies to both kinds of dwell: the X2 of G4 and the P2 of the G83 cycle each come out
         // as 6.000.
         s.Config.NasobitelProdlev = 3;
     }},
    {"StartsAtMachineZeroInWorkCoordinates", "G1 X1\n", "G1 X1.000 Y-20.000 Z5.000\n", -1, 0,
     [](ParserSettings& s) {
         // The program's only line moves without a tool word and gives just X, so a record can be
         // expected only with the first move check off.
         CheckOff(s);
         // The start in work coordinates is the negated reference point, here X-10 Y-20 Z5. The
         // move replaces X with 1, and the other two axes show up in the record as Y-20.000
         // Z5.000.
         s.RefBodGlob = {10, 20, -5};
     }},
};

class ParserTable : public ::testing::TestWithParam<ParserCase> {};

// Runs one table row: defaults, then the row's adjustment, then the parse. The row is judged by
// its error alone if it expects one, otherwise by its listing texts and the record count.
TEST_P(ParserTable, GivesTheRecordsOrTheError)
{
    const ParserCase& c = GetParam();
    ParserSettings settings = DefaultParserSettings();
    // Calling an empty std::function throws, so rows without an adjustment must be skipped here.
    if (c.adjust)
        c.adjust(settings);
    const ParsedProgram p = ParseProgram(c.program, settings);
    EXPECT_EQ(p.Fault.ErrCode, c.errCode);
    // An error row ends here: the records read before the error are not compared, which is why
    // such rows leave their expected text empty.
    if (c.errCode > 0) {
        EXPECT_EQ(p.Fault.ErrTmp, c.errTmp);
        return;
    }
    // The expected text ends each record with a line end, the last one too, so a record too many
    // or too few shows up as a difference.
    EXPECT_EQ(Joined(p.Texts), c.expected);
    // The count is kept apart from the stored records. A parse that gave the right texts but
    // counted one record too many would still fail here.
    EXPECT_EQ(p.Counted, static_cast<int64_t>(p.Data.size()));
}

// GoogleTest builds the test names from these strings, so each case name must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, ParserTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses tool words alone, so marks and names must come from the T words themselves and not from any
// motion after them.
TEST(Parser, ToolWordsNameTheirToolsAndMarkTheirLayers)
{
    // Tool 1 is named twice, first with a parenthesis comment and then with a semicolon comment.
    const ParsedProgram p = ParseProgram("T1 (endmill 6)\nT7\nT1 ;ball 3\n");
    EXPECT_TRUE(p.Tools.Data[1]);
    EXPECT_TRUE(p.Tools.Data[7]);
    // Tool 2 has no T word, so its mark must stay clear although tools on both sides of it are
    // set.
    EXPECT_FALSE(p.Tools.Data[2]);
    // The later comment replaces the earlier one.
    EXPECT_EQ(p.Tools.Name[1], "ball 3");
    // A T word without a comment leaves the name empty.
    EXPECT_EQ(p.Tools.Name[7], "");
}

TEST(Parser, MCodesByTheirNumbers)
{
    ParserSettings settings = DefaultParserSettings();
    // Makes M55 a known code through the settings. M70 below has no such setting and gives no
    // record.
    settings.Config.LaserOn = 55;
    settings.Config.OfukOff = 10;  // the fixed M10 keeps its own meaning anyway
    // Covers leading zeros (M00 gives 0), several M words on one line, which keep their written
    // order, and M30 last, because parsing stops there.
    const ParsedProgram p = ParseProgram("M55\nM70\nM13\nM10\nM11\nM00\nM01\nM4 M5 M6 M7\nM30\n", settings);
    std::vector<int32_t> codes;
    for (const RGcodeLine& r : p.Data) {
        EXPECT_EQ(r.CType, kCtM);
        codes.push_back(r.Code);
    }
    // Twelve M words give eleven records, M70 being the one left out.
    EXPECT_EQ(codes, (std::vector<int32_t>{55, 13, 10, 11, 0, 1, 4, 5, 6, 7, 30}));
}

// An axis left out of a move must stay marked as not given in the record, not be filled with the
// current position. Later steps can then tell "stays at 0" from "was not written".
TEST(Parser, RecordsKeepTheMissingAxesNotGiven)
{
    const ParsedProgram p = ParseProgram("T1\nG0 X0 Y0 Z0\nG1 Y2\n");
    // The records are the tool, the rapid and the feed. This has to stop the test on failure,
    // since the third record is read next.
    ASSERT_EQ(p.Data.size(), 3u);
    const RGcodeLine& move = p.Data[2];
    // The axis is stored as a float and compared here as a double, so the marker must be a value
    // that passes through a float unchanged.
    EXPECT_EQ(static_cast<double>(move.XYZ.x), kNotGiven);
    EXPECT_EQ(move.XYZ.y, 2.0f);
    // The program has no F word, so the feed carries the marker too.
    EXPECT_EQ(move.F, kNotGiven);
    EXPECT_EQ(static_cast<double>(move.IJK.z), kNotGiven);
}

// Aplane is 1 for G17 and 3 for G19. In the second program G17 overrides the G18 before it, and a
// program without any motion still reports its plane.
TEST(Parser, PlaneOfTheLastPlaneWordStays)
{
    EXPECT_EQ(ParseProgram("G19\n").Aplane, 3);
    EXPECT_EQ(ParseProgram("G18\nG17\n").Aplane, 1);
}

TEST(Parser, ErrorReturnsTheNegativeCurrentTool)
{
    ParserSettings settings = DefaultParserSettings();
    TLoadProgress progress;
    LoadFault fault;
    ProgramTools tools;
    // The context refers to these objects, so the fault and the tools can be read from the local
    // variables after the call.
    ParseContext ctx{settings, progress, fault, tools};
    // The rapid after T3 gives X only. Y is the first axis missing, which is error 2, and the
    // return value is minus the current tool, -3.
    EXPECT_EQ(ParseGcode(ctx, NcText("T3\nG0 X1\n"), nullptr), -3);
    EXPECT_EQ(fault.ErrCode, 2);
}

TEST(Parser, OverlongCodeLineIsRefusedButLongCommentsAreFine)
{
    // One character over the limit, and all of it spaces: the length counts even when the line
    // holds no words.
    const std::string code(WordLine::kMaxLength + 1, ' ');
    const ParsedProgram tooLong = ParseProgram("T1\n\n" + code + "\n");
    EXPECT_EQ(tooLong.Fault.ErrCode, kErrLineTooLong);
    // For this error ErrTmp is a line number, not a tool. The blank second line is counted, so the
    // long line is number 3.
    EXPECT_EQ(tooLong.Fault.ErrTmp, 3);
    // The limit applies to the code part of a line. The comment is kept whole, as the size of the
    // tool name shows.
    const ParsedProgram comment = ParseProgram("T1 ;" + std::string(5000, 'c') + "\n");
    EXPECT_EQ(comment.Fault.ErrCode, -1);
    EXPECT_EQ(comment.Tools.Name[1].size(), 5000u);
}

TEST(Parser, CancelStopsThePass)
{
    ParserSettings settings = DefaultParserSettings();
    TLoadProgress progress;
    // Set before the pass begins, so not even the first line may take effect.
    progress.LoadCancel = true;
    LoadFault fault;
    ProgramTools tools;
    ParseContext ctx{settings, progress, fault, tools};
    // A cancelled pass returns 0, which sets it apart from an error, where the result is the
    // negative tool number.
    EXPECT_EQ(ParseGcode(ctx, NcText("T1\nT2\n"), nullptr), 0);
    EXPECT_FALSE(tools.Data[1]);
}

// A large text is split into lines in pieces ahead of the pass: every kind of line end,
// wherever a piece boundary falls, still gives each line once and the right line number.
TEST(Parser, LargeTextsKeepTheirLinesWithAnyLineEnds)
{
    // The first three each end one line. The last is a line feed followed by a lone carriage
    // return, so it ends two.
    const char* ends[] = {"\n", "\r\n", "\r", "\n\r"};
    std::string text = "T1\nG0 X0 Y0 Z0\n";
    // Counts lines as the parser should, starting with the two written above.
    int64_t lines = 2;
    for (int i = 1; i <= 30000; ++i, ++lines)
        text += "G1 X" + std::to_string(i) + " Y0 Z0 (c)" + ends[i % 4];
    // The remainder 3 picks "\n\r", and it occurs 7500 times between 1 and 30000. That makes 2 +
    // 30000 + 7500 = 37502 lines.
    lines += 30000 / 4;  // "\n\r" ends a line and then an empty one
    // A G20 line is refused with its line number, so the number reported, 37503, proves that no
    // earlier line was lost or counted twice.
    text += "G20\n";
    for (const int32_t threads : {1, 4}) {
        ParserSettings settings = DefaultParserSettings();
        TLoadProgress progress;
        LoadFault fault;
        ProgramTools tools;
        ParseContext ctx{settings, progress, fault, tools};
        ctx.Threads = threads;
        ParseGcode(ctx, NcText(text), nullptr);
        EXPECT_EQ(fault.ErrCode, kErrInchProgram) << threads;
        EXPECT_EQ(fault.ErrTmp, lines + 1) << threads;
    }
    // Cuts off the four characters of "G20\n" so that the rest parses without an error.
    const std::string counted = text.substr(0, text.size() - 4);
    const ParsedProgram program = ParseProgram(counted);
    // The empty lines give no records, so only the two opening lines and the 30000 moves are
    // counted.
    EXPECT_EQ(program.Counted, 2 + 30000);
    // Y and Z do not change between the moves, so the listing text shows X alone.
    EXPECT_EQ(program.Texts.back(), "G1 X30000.000 ;c)");
}

}  // namespace
}  // namespace mivora::test
