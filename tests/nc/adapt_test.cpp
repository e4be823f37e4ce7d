// Programs of other senders adapted to the dialect: the adapted text must give exactly the
// records of the same program written in the dialect by hand; what leaves doubt is refused,
// naming the construct and its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nc/adapt_program.h"
#include "nc/feed_warning.h"
#include "nc_test_util.h"

namespace mivora {
namespace {

using test::Joined;
using test::ParseProgram;

// Default options: a source without a tool word comes out with T1, as the "no tool word" rows
// expect.
AdaptResult Adapt(const std::string& text)
{
    return AdaptProgram(text, AdaptOptions{});
}

// The adapted text is read with the multipliers at 1 and the checks on, as a load does.
ParserSettings AdaptedSettings()
{
    ParserSettings s = test::DefaultParserSettings();
    s.Config.FirstMoveCheck = true;
    return s;
}

// The records' texts after the header's statements (G90 records carrying them).
std::vector<std::string> Body(const test::ParsedProgram& p)
{
    std::vector<std::string> texts;
    // Only the generated header is dropped, by its prefix at position 0. A G90 that belongs to the
    // program stays and is compared, as in the G54 row, whose dialect text begins with G90.
    for (const std::string& t : p.Texts)
        if (t.rfind("G90 ;Přizpůsobeno", 0) != 0)
            texts.push_back(t);
    return texts;
}

// One row: the source goes through Adapt, the dialect text is parsed as it stands, and both must
// give the same records.
struct Convention {
    const char* name;
    const char* source;
    // Compared as one string with Keys(), so the order of the keys counts: "tool,feed_mm_min" does
    // not match "feed_mm_min,tool".
    const char* assumptions;
    const char* dialect;  // the same program written in the dialect by hand
};

// Feeds turn from per minute to per second: F600 / 60 = F10, and 10 in/min is 10 * 25.4 / 60 =
// 4.233333. Relative centres become absolute: from X10 Y0, I-10 J0 gives I0 J0. A missing Z takes
// the highest Z of the program, even one that comes later (Z12) or that the previous tool had left
// (Z10, though it ended at Z2); missing X and Y for a second tool are the last ones reached (X5
// Y0). Each further hole of a modal G81 becomes a full G81 with Z and R repeated.
const Convention kConventions[] = {
    {"feeds in mm/min", "T1\nG0 X0 Y0 Z5\nM3\nG1 Z-1 F600\nG1 X10 F1200\n", "feed_mm_min",
     "T1\nG0 X0 Y0 Z5\nM3\nG1 Z-1 F10\nG1 X10 F20\n"},
    {"inches, arcs by radius, in/min", "G20\nT1\nG0 X1 Y1 Z0.5\nM3\nG1 Z-0.1 F10\nG2 X2 Y1 R0.5\n", "inch,feed_mm_min",
     "T1\nG0 X25.4 Y25.4 Z12.7\nM3\nG1 Z-2.54 F4.233333\nG2 X50.8 Y25.4 R12.7\n"},
    {"inch peck depth", "G20\nT1\nG0 X0 Y0 Z1\nM3\nG83 X1 Y1 Z-0.5 R0.1 Q0.2 F6\n", "inch,feed_mm_min",
     "T1\nG0 X0 Y0 Z25.4\nM3\nG83 X25.4 Y25.4 Z-12.7 R2.54 Q5.08 F2.54\n"},
    {"arc centres from the start", "T1\nG0 X10 Y0 Z5\nM3\nG1 Z-1 F60\nG3 X0 Y10 I-10 J0\nG3 X-10 Y0 I0 J-10\n",
     "arc_relative,feed_mm_min", "T1\nG0 X10 Y0 Z5\nM3\nG1 Z-1 F1\nG3 X0 Y10 I0 J0\nG3 X-10 Y0 I0 J0\n"},
    {"no tool word", "G0 X0 Y0 Z5\nM3 S1000\nG1 Z-1 F60\n", "tool,feed_mm_min",
     "T1\nG0 X0 Y0 Z5\nM3 S1000\nG1 Z-1 F1\n"},
    {"no tool word, spindle first", "M3 S1000\nG0 X0 Y0 Z5\nG1 Z-1 F60\n", "tool,feed_mm_min",
     "T1\nM3 S1000\nG0 X0 Y0 Z5\nG1 Z-1 F1\n"},
    {"first rapid completed from the next", "T1\nG0 Z30\nG0 X0 Y0\nM3\nG1 Z-1 F60\n", "first_rapid,feed_mm_min",
     "T1\nG0 X0 Y0 Z30\nM3\nG1 Z-1 F1\n"},
    {"modal rapids completed", "T1\nG0 X5 Y6\nZ10\nZ2\nM3\nG1 Z-1 F60\n", "first_rapid,feed_mm_min",
     "T1\nG0 X5 Y6 Z10\nG0 Z2\nM3\nG1 Z-1 F1\n"},
    {"missing Z is the program's clearance", "T1\nG0 X3 Y4\nM3\nG1 Z-1 F60\nG1 Z12\n", "first_rapid,feed_mm_min",
     "T1\nG0 X3 Y4 Z12\nM3\nG1 Z-1 F1\nG1 Z12\n"},
    {"second tool's rapid without Z: the clearance, not where the first tool was",
     "T1\nG0 X0 Y0 Z10\nM3\nG1 Z-1 F60\nX5\nG0 Z2\nT2\nG0 X7\nG1 Z-2 F60\n", "first_rapid,feed_mm_min",
     "T1\nG0 X0 Y0 Z10\nM3\nG1 Z-1 F1\nX5\nG0 Z2\nT2\nG0 X7 Y0 Z10\nG1 Z-2 F1\n"},
    {"second tool cuts first: a rapid at the clearance",
     "T1\nG0 X0 Y0 Z10\nM3\nG1 Z-1 F60\nX5\nG0 Z10\nT2\nG1 Z-2 F60\nX0\n", "first_rapid,feed_mm_min",
     "T1\nG0 X0 Y0 Z10\nM3\nG1 Z-1 F1\nX5\nG0 Z10\nT2\nG0 X5 Y0 Z10\nG1 Z-2 F1\nX0\n"},
    {"G54 and units in mm dropped", "G21 G90 G54\nT1\nG0 X0 Y0 Z5\nM3\nG1 Z-1 F60\nM2\n", "g54,feed_mm_min",
     "G90\nT1\nG0 X0 Y0 Z5\nM3\nG1 Z-1 F1\nM30\n"},
    {"holes of a modal drilling cycle", "T1\nG0 X0 Y0 Z5\nM3\nG81 X1 Y1 Z-2 R1 F60\nX2 Y2\nX3 Y1\nG80\n", "feed_mm_min",
     "T1\nG0 X0 Y0 Z5\nM3\nG81 X1 Y1 Z-2 R1 F1\nG81 Z-2 R1 X2 Y2\nG81 Z-2 R1 X3 Y1\nG80\n"},
};

// The assumptions are checked beside the records, so a row that reaches the right motion for the
// wrong reason still fails.
TEST(Adapt, EachConventionGivesTheRecordsOfTheDialectProgram)
{
    for (const Convention& c : kConventions) {
        SCOPED_TRACE(c.name);
        const AdaptResult a = Adapt(c.source);
        ASSERT_TRUE(a.Adapted) << a.Message;
        EXPECT_EQ(a.Keys(), c.assumptions);
        const test::ParsedProgram adapted = ParseProgram(a.Text, AdaptedSettings());
        const test::ParsedProgram dialect = ParseProgram(c.dialect, AdaptedSettings());
        // Both parses must have succeeded before they are compared: two that broke off early could
        // agree on the little they had read.
        ASSERT_FALSE(adapted.Fault.Failed()) << a.Text;
        ASSERT_FALSE(dialect.Fault.Failed());
        // Only the adapted side passes through Body, because the handwritten text carries no
        // header of assumptions.
        EXPECT_EQ(Joined(Body(adapted)), Joined(dialect.Texts)) << a.Text;
        // Feeds compared exactly, not only as the listing rounds them.
        std::vector<double> feedsA, feedsD;
        // Records without an F are skipped, so the feeds pair up by their order among the given
        // ones, not by record number.
        for (const RGcodeLine& r : adapted.Data)
            if (IsGiven(r.F))
                feedsA.push_back(r.F);
        for (const RGcodeLine& r : dialect.Data)
            if (IsGiven(r.F))
                feedsD.push_back(r.F);
        // Must hold before the loop, which indexes feedsD by the length of feedsA.
        ASSERT_EQ(feedsA.size(), feedsD.size());
        for (size_t i = 0; i < feedsA.size(); ++i)
            EXPECT_NEAR(feedsA[i], feedsD[i], 1e-6);
    }
}

TEST(Adapt, TheAdaptedTextStartsWithItsAssumptionsAsRecords)
{
    // This source combines three conventions of the table above: inches, no tool word, and a feed
    // per minute. Hence at least three header records are expected below.
    const AdaptResult a = Adapt("G20\nG0 X0 Y0 Z1\nM3\nG1 Z0 F10\n");
    ASSERT_TRUE(a.Adapted) << a.Message;
    EXPECT_EQ(a.Text.rfind("G90 ;Přizpůsobeno [inch]: program je v palcích", 0), 0u) << a.Text;
    const test::ParsedProgram p = ParseProgram(a.Text, AdaptedSettings());
    ASSERT_GE(p.Texts.size(), 3u);
    // Shown in the listing and kept in the dumps: each assumption is a record's comment.
    for (size_t i = 0; i < a.Assumptions.size(); ++i)
        EXPECT_EQ(p.Texts[i], "G90 " + a.AssumptionLines()[i]);
}

TEST(Adapt, TheOperatorsToolIsInserted)
{
    AdaptOptions options;
    options.Tool = 7;
    const AdaptResult a = AdaptProgram("G0 X0 Y0 Z5\nM3\nG1 Z-1 F60\n", options);
    ASSERT_TRUE(a.Adapted);
    // The line breaks on both sides demand a line holding T7 alone; a mention of T7 inside a
    // header comment would not satisfy the search.
    EXPECT_NE(a.Text.find("\nT7\n"), std::string::npos) << a.Text;
    // The missing tool is listed ahead of the feed assumption this source also raises, so its line
    // is the first.
    EXPECT_NE(a.AssumptionLines()[0].find("T7"), std::string::npos);
}

// A refused program and where the refusal must point: the construct is matched as an exact string,
// and the line counts from 1 in the source text.
struct Refusal {
    const char* name;
    const char* source;
    const char* construct;
    int line;
};

const Refusal kRefusals[] = {
    // Doubt the file leaves open.
    {"arcs that fit both readings", "T1\nG0 X10 Y0 Z5\nM3\nG1 Z-1 F60\nG2 I-5\n", "arc", 5},
    {"arcs of both conventions", "T1\nG0 X10 Y0 Z5\nM3\nG1 Z-1 F60\nG3 X0 Y10 I-10 J0\nG3 X-10 Y0 I0 J0\n", "arc", 6},
    {"a tool word after some rapids", "G0 Z10\nT1\nG0 X0 Y0 Z5\nM3\nG1 Z-1 F60\n", "tool_after_motion", 2},
    {"G20 with G21", "G20\nT1\nG0 X0 Y0 Z1\nG21\nM3\nG1 Z-1 F60\n", "G20 G21", 4},
    {"first cut from nowhere", "T1\nM3\nG1 Z-1 F60\n", "start", 3},
    {"no X or Y before the first cut", "T1\nG0 Z5\nM3\nG1 Z-1 F60\n", "start", 4},
    {"no Z anywhere", "T1\nG0 X1 Y1\nM3\nG1 X5 F60\n", "start", 4},
    {"incremental moves before the first cut", "G91\nT1\nG0 Z5\nG0 X1 Y1\nM3\nG1 Z-1 F60\n", "G91", 1},
    {"no spindle before the first cut", "T1\nG0 X0 Y0 Z5\nG1 Z-1 F60\nM3\n", "spindle", 3},
    {"nothing to adapt", "T1\nG0 X0 Y0 Z5\nM3\nG1 Z-1\n", "none", 1},
    // What the station would read as something else.
    {"subroutine", "o100 sub\n", "O", 1},
    {"variable", "T1\n#1 = 5\n", "#", 2},
    {"controller command", "$H\n", "$", 1},
    {"machine coordinates", "T1\nG53 G0 Z0\n", "G53", 2},
    {"home", "T1\nG28 G91 Z0\n", "G28", 2},
    {"second home", "G30\n", "G30", 1},
    {"origin shift", "G92 X0 Y0\n", "G92", 1},
    {"offset table", "G10 L2 P1 X0\n", "G10", 1},
    {"length offset from the control's table", "T1 M6\nG43 H1 Z5\n", "G43 H", 2},
    {"cancel with H", "G49 H0\n", "G49 H", 1},
    {"other origin", "G55\n", "G55", 1},
    {"other origin with a point", "G59.3\n", "G59.3", 1},
    {"inverse-time feed", "G93\n", "G93", 1},
    {"feed per turn", "G95\n", "G95", 1},
    {"arc of turns", "T1\nG0 X0 Y0 Z0\nM3\nG2 X0 Y0 I5 J0 P2\n", "G2 P", 4},
    {"spindle reversed", "M4 S100\n", "M4", 1},
    {"cutter compensation", "G41 D1\n", "G41", 1},
    {"rotary axis", "T1\nG0 X0 Y0 Z5 A90\n", "A", 2},
    {"unknown code", "G5.2 X1 Y1 P1\n", "G5.2", 1},
    {"tool beyond the table", "T65\n", "T65", 1},
    {"text that is no G-code", "hello world\n", "text", 1},
    {"a number without its letter", "M3 00000\n", "00000", 1},
};

// The checks are not fatal, so each row is tried even after another has failed.
TEST(Adapt, WhatLeavesDoubtOrWouldBeReadOtherwiseIsRefusedByConstructAndLine)
{
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        const AdaptResult a = Adapt(r.source);
        EXPECT_FALSE(a.Adapted) << a.Text;
        EXPECT_EQ(a.Construct, r.construct) << a.Message;
        EXPECT_EQ(a.Line, r.line) << a.Message;
        EXPECT_NE(a.Message.find("řádek " + std::to_string(r.line)), std::string::npos) << a.Message;
        // A refusal hands back no partly adapted text that a caller could go on to load.
        EXPECT_TRUE(a.Text.empty());
    }
}

TEST(Adapt, LinesEndInAnyConvention)
{
    const AdaptResult lf = Adapt("G0 X0 Y0 Z5\nM3\nG1 Z-1 F60\n");
    // This text also lacks the line end after its last line, which must make no difference either.
    const AdaptResult crlf = Adapt("G0 X0 Y0 Z5\r\nM3\r\nG1 Z-1 F60");
    // Without this check two refusals would pass the comparison, as both texts would be empty.
    ASSERT_TRUE(lf.Adapted);
    EXPECT_EQ(lf.Text, crlf.Text);
}

TEST(Adapt, TheHashTellsTextsApart)
{
    // The hash must depend on the text alone, so separate calls agree, while a change of a single
    // digit has to show.
    EXPECT_EQ(AdaptedTextHash("G0 X1"), AdaptedTextHash("G0 X1"));
    EXPECT_NE(AdaptedTextHash("G0 X1"), AdaptedTextHash("G0 X2"));
}

// A program of the dialect whose feeds are in mm/min would cut at the machine's top speed:
// flagged, adapted or not.
TEST(FeedWarning, FeedsAboveTwiceTheTopSpeedAreFlagged)
{
    const test::ParsedProgram minutes = ParseProgram("T1\nG0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X10 F1200\n");
    // The top speed given below is 50, so the limit is 100 and F100 sits exactly on it.
    const test::ParsedProgram seconds = ParseProgram("T1\nG0 X0 Y0 Z5\nG1 Z-1 F5\nG1 X10 F100\n");
    ASSERT_FALSE(minutes.Fault.Failed());
    const auto flagged = ExcessiveFeed(minutes.Data, 50);
    ASSERT_TRUE(flagged.has_value());
    // F300 is above the limit of 100 as well; the value reported is the larger, 1200.
    EXPECT_DOUBLE_EQ(*flagged, 1200);
    EXPECT_NE(FeedWarningText(*flagged, 50).find("mm/min"), std::string::npos);
    EXPECT_FALSE(ExcessiveFeed(seconds.Data, 50).has_value());  // exactly twice is still meant

    // Adapted, the same feeds are read in mm/min and raise no warning.
    const AdaptResult a = Adapt("T1\nG0 X0 Y0 Z5\nM3\nG1 Z-1 F300\nG1 X10 F1200\n");
    // The source has an M3 that the first program lacks, because Adapt refuses a cut before the
    // spindle starts.
    ASSERT_TRUE(a.Adapted);
    // 300 and 1200 per minute become 5 and 20 per second, well under the limit of 100.
    EXPECT_FALSE(ExcessiveFeed(ParseProgram(a.Text, AdaptedSettings()).Data, 50).has_value());
}

}  // namespace
}  // namespace mivora
