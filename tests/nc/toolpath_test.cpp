// Display buffers: which lines each tool gets, how rapids and arcs are drawn, and how the
// buffers are cut into segments.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "core/format.h"
#include "nc/toolpath.h"
#include "nc/toolpath_walker.h"
#include "nc_test_util.h"

namespace mivora::test {
namespace {

// The outcome of one build: its result, the fault and the buffers, kept together so that a test
// can look at any of them.
struct Built {
    bool ok = false;
    LoadFault fault;
    TToolpath toolpath;

    // Gives the list as the view draws it, two vertices per line, so an end shared by two lines
    // appears twice.
    std::vector<Osy> Vertices(int tool, FeedKind kind) const
    {
        return VerticesOf(toolpath.ToolSegmentTable[tool].Lines[kind]);
    }
};

ToolpathSettings Settings(int32_t segmentLength = 10000)
{
    ToolpathSettings s;
    // The tolerance for drawing arcs as chords, the same 0.01 that the ChordCount checks below
    // pass directly.
    s.ViewOsOut = 0.01;
    // Counted in vertices. The default is large enough to keep the short test programs in one
    // segment.
    s.ViewSegmentLength = segmentLength;
    for (int t = 1; t <= 64; ++t)
        s.LayerColor[t] = 0x0000FF;
    return s;
}

// Parses a program and builds its display buffers. Turning firstMoveCheck off lets programs
// through the parser that it would refuse, so that the builder's own checks can be reached.
Built Build(const std::string& program, const ToolpathSettings& settings = Settings(), bool firstMoveCheck = true)
{
    ParserSettings parser = DefaultParserSettings();
    parser.Config.FirstMoveCheck = firstMoveCheck;
    const ParsedProgram p = ParseProgram(program, parser);
    // An EXPECT rather than an ASSERT, because an ASSERT can be used only in a function that
    // returns void.
    EXPECT_FALSE(p.Fault.Failed()) << p.Fault.ErrCode;
    Built b;
    TLoadProgress progress;
    b.ok = BuildToolpath(p.Data, settings, b.toolpath, b.fault, progress, {});
    return b;
}

// The parentheses of this call keep the commas inside the braces from splitting the arguments of
// the EXPECT macros.
std::vector<Osy> Pts(std::initializer_list<Osy> points)
{
    return points;
}

// Going down, the tool crosses at the old height Z5 and then drops to Z-1. Going up, it first
// rises to Z5 and then crosses. Two rapids of two legs each give eight vertices.
TEST(BuildToolpath, RapidsGoAcrossThenDownOrUpThenAcross)
{
    const Built b = Build("T1\nG0 X0 Y0 Z5\nG0 X10 Y0 Z-1\nG0 X0 Y0 Z5\n");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.Vertices(1, kRapidFeed),
              Pts({{0, 0, 5}, {10, 0, 5}, {10, 0, 5}, {10, 0, -1}, {10, 0, -1}, {10, 0, 5}, {10, 0, 5}, {0, 0, 5}}));
}

TEST(BuildToolpath, RapidLegsOfNoLengthAreLeftOut)
{
    // After the feed to (5, 2, -1) the rapids give one level leg, one upright leg, nothing for the
    // repeated Z5, and then up and across for the last one. That makes four legs.
    const Built b = Build("T1\nG0 X0 Y0 Z0\nG1 X5 Y2 Z-1\nG0 X10 Y20\nG0 Z5\nG0 Z5\nG1 Z-1\nG0 X0 Y0 Z5\n");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(
        b.Vertices(1, kRapidFeed),
        Pts({{5, 2, -1}, {10, 20, -1}, {10, 20, -1}, {10, 20, 5}, {10, 20, -1}, {10, 20, 5}, {10, 20, 5}, {0, 0, 5}}));
}

// The first rapid after a tool change comes from an unknown place, so it draws no line. Its end
// (0, 0, 10) is where the next rapid starts.
TEST(BuildToolpath, FirstRapidOnlyGivesTheStart)
{
    const Built b = Build("T1\nG0 X0 Y0 Z10\nG0 Z2\nG1 Z-1\n");
    ASSERT_TRUE(b.ok);
    const TToolSegments& tool = b.toolpath.ToolSegmentTable[1];
    EXPECT_EQ(tool.Lines[kRapidFeed].PtCnt, 2);
    EXPECT_EQ(tool.Lines[kWorkFeed].PtCnt, 2);
    EXPECT_EQ(b.Vertices(1, kRapidFeed), Pts({{0, 0, 10}, {0, 0, 2}}));
    EXPECT_EQ(b.Vertices(1, kWorkFeed), Pts({{0, 0, 2}, {0, 0, -1}}));
}

// The arc runs from (10, 0) to (0, 10) around the origin.
TEST(BuildToolpath, QuarterArcOfRadiusTenIsNineteenChords)
{
    EXPECT_EQ(ChordCount(10, std::numbers::pi / 2, 0.01), 19);
    const Built b = Build("T1\nG0 X10 Y0 Z0\nG3 X0 Y10 I0 J0\n");
    ASSERT_TRUE(b.ok);
    const std::vector<Osy> v = b.Vertices(1, kWorkFeed);
    // Each of the 19 chords has two vertices.
    ASSERT_EQ(v.size(), 38u);
    EXPECT_EQ(v.front(), (Osy{10, 0, 0}));
    EXPECT_EQ(v.back(), (Osy{0, 10, 0}));  // exactly the record's end point
    // Walks the joints between chords: odd indices end a chord and the next index starts the
    // following one. The first and last vertices have no partner and are checked above.
    for (size_t i = 1; i + 1 < v.size(); i += 2) {
        EXPECT_EQ(v[i], v[i + 1]);  // chords join
        // The small allowance is for coordinates stored as floats.
        EXPECT_NEAR(std::hypot(v[i].x, v[i].y), 10, 1e-4);
    }
}

// Half a turn from (10, 0) to (-10, 0) while Z goes from 0 to -4.
TEST(BuildToolpath, HelixRisesLinearlyAlongItsChords)
{
    const Built b = Build("T1\nG0 X10 Y0 Z0\nG3 X-10 Y0 Z-4 I0 J0\n");
    const std::vector<Osy> v = b.Vertices(1, kWorkFeed);
    ASSERT_GE(v.size(), 4u);
    // N chords have 2N vertices. For an even N, index N starts chord N/2, which is half-way round,
    // where Z must be -2.
    const size_t middle = v.size() / 2;  // start of the middle chord
    EXPECT_NEAR(v[middle].z, -2, 1e-5);
    EXPECT_EQ(v.back(), (Osy{-10, 0, -4}));
}

TEST(BuildToolpath, ChordCountIsBoundedForAbsurdArcs)
{
    // The radius is smaller than the tolerance, so a single chord will do.
    EXPECT_EQ(ChordCount(0.005, 1, 0.01), 1);
    // A huge radius would ask for far more chords than can be drawn; 10000 is the upper limit.
    EXPECT_EQ(ChordCount(1e9, 2 * std::numbers::pi, 0.01), 10000);
    // A tolerance of zero could be met only by endlessly many chords, so it gives the upper limit.
    EXPECT_EQ(ChordCount(10, 1, 0), 10000);
    // A negative tolerance falls back to one chord, not to the limit.
    EXPECT_EQ(ChordCount(10, 1, -1), 1);
    // Comparisons with NaN are false, so plain range checks would let it through; the result must
    // still be a usable count.
    EXPECT_EQ(ChordCount(10, std::nan(""), 0.01), 1);
}

TEST(BuildToolpath, SegmentsHoldTheSegmentLengthAndTheRest)
{
    // Two lines in each of two full segments of 4 vertices, one line in the last.
    const Built b = Build("T1\nG0 X0 Y0 Z0\nG1 X1\nG1 X2\nG1 X3\nG1 X4\nG1 X5\n", Settings(4));
    ASSERT_TRUE(b.ok);
    const TLineList& work = b.toolpath.ToolSegmentTable[1].Lines[kWorkFeed];
    ASSERT_EQ(work.SegCnt(), 3);
    EXPECT_EQ(work.Segment[0].PtsInSegment, 4);
    EXPECT_EQ(work.Segment[1].PtsInSegment, 4);
    EXPECT_EQ(work.Segment[2].PtsInSegment, 2);
    for (const TSegment& s : work.Segment)
        EXPECT_EQ(s.Count, s.PtsInSegment);
    // First counts vertices from the start of the list. Here it is 8, the start of the fifth line,
    // which runs from X4 to X5.
    EXPECT_EQ(b.Vertices(1, kWorkFeed)[static_cast<size_t>(work.Segment[2].First)].x, 4.0f);  // the last line: X4
}

TEST(BuildToolpath, AnOddSegmentLengthNeverSplitsALine)
{
    // A length of 5 would cut the third line in two, so it is taken as 4. The six vertices then
    // fall into segments of 4 and 2.
    const Built b = Build("T1\nG0 X0 Y0 Z0\nG1 X1\nG1 X2\nG1 X3\n", Settings(5));
    const TLineList& work = b.toolpath.ToolSegmentTable[1].Lines[kWorkFeed];
    ASSERT_EQ(work.SegCnt(), 2);
    EXPECT_EQ(work.Segment[0].PtsInSegment, 4);
    EXPECT_EQ(work.Segment[1].PtsInSegment, 2);
}

// Tool 1 is used, left for tool 2 and used again. Its second run is added to the same list,
// starting from its own first rapid and not from where tool 2 stopped.
TEST(BuildToolpath, ToolsComeBackToTheirBuffers)
{
    const Built b = Build("T1\nG0 X0 Y0 Z0\nG1 X1\nT2\nG0 X5 Y5 Z0\nG1 X6\nT1\nG0 X0 Y0 Z0\nG1 Y1\n");
    ASSERT_TRUE(b.ok);
    // A tool is listed once, at its first use.
    EXPECT_EQ(b.toolpath.ToolOrder, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(b.Vertices(1, kWorkFeed), Pts({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(b.Vertices(2, kWorkFeed), Pts({{5, 5, 0}, {6, 5, 0}}));
    EXPECT_EQ(b.toolpath.ToolSegmentTable[1].ToolMaterial, 0xFFFF0000u);
}

// A list keeps each end shared by two lines once; the view still gets two vertices per line,
// bit for bit those the walk drew.
TEST(BuildToolpath, ChainsHoldEachSharedEndOnce)
{
    // A program and the list to look at. ChainStarts holds the numbers of the lines, counted from
    // 0, that don't begin where the line before them in the list ended.
    struct Case {
        const char* Program;
        int32_t Tool;
        FeedKind Kind;
        std::vector<int64_t> ChainStarts;
    };
    const Case cases[] = {
        {"T1\nG0 X0 Y0 Z0\nG1 X1\nG1 X2\nG3 X4 Y0 I3 J0\nG1 Y1\n", 1, kWorkFeed, {0}},
        // A rapid between two feeds: the second feed starts elsewhere; the rapid's legs join.
        {"T1\nG0 X0 Y0 Z0\nG1 X1\nG0 Z5\nG0 X5\nG1 Z0\nG1 X6\n", 1, kWorkFeed, {0, 1}},
        {"T1\nG0 X0 Y0 Z0\nG1 X1\nG0 Z5\nG0 X5\nG1 Z0\nG1 X6\n", 1, kRapidFeed, {0}},
        // Back to a tool: its list goes on only where it stopped.
        {"T1\nG0 X0 Y0 Z0\nG1 X1\nT2\nG0 X1 Y0 Z0\nG1 X2\nT1\nG0 X2 Y0 Z0\nG1 X3\n", 1, kWorkFeed, {0, 1}},
        {"T1\nG0 X0 Y0 Z0\nG1 X1\nT2\nG0 X1 Y0 Z0\nG1 X2\nG1 X1\nT1\nG0 X1 Y0 Z0\nG1 X3\n", 1, kWorkFeed, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Program);
        const Built b = Build(c.Program);
        ASSERT_TRUE(b.ok);
        const TLineList& list = b.toolpath.ToolSegmentTable[c.Tool].Lines[c.Kind];
        EXPECT_EQ(list.ChainStarts, c.ChainStarts);
        // A chain of n lines needs n + 1 points, so the points are the lines plus the chains, each
        // with three floats. Two lines in one chain take 3 points, in two chains 4.
        EXPECT_EQ(list.Points.size(), static_cast<size_t>(list.LineCount() + list.ChainStarts.size()) * 3);
        // The reference comes from walking the records directly, without the stored chains.
        const std::vector<Osy> walked = WalkedVertices(ParseProgram(c.Program).Data, Settings(), c.Tool, c.Kind);
        EXPECT_TRUE(SameBits(b.Vertices(c.Tool, c.Kind), walked));
        // Any line on its own, as a segment starting there copies it.
        for (size_t k = 0; k < walked.size(); k += 2) {
            std::vector<Osy> line(2);
            // Copies two vertices from an even position, which is one whole line. This must also
            // work in the middle of a chain, where the start is stored as the end of the line
            // before.
            list.CopyVertices(static_cast<int64_t>(k), 2, reinterpret_cast<float*>(line.data()));
            EXPECT_TRUE(SameBits(line, {walked[k], walked[k + 1]})) << k;
        }
    }

    // A line ending at X-0 and the next starting at X0 (the parser never gives -0, hand-made
    // records may): not the same start.
    const TGcodeData data = DataOf({Record(kCtTool, 1), Record(kCtG, 0, {0, 0, 0}), Record(kCtG, 1, {-0.0f, 0, 0}),
                                    Record(kCtG, 0, {0, 0, 0}), Record(kCtG, 1, {1, 0, 0})});
    Built b;
    TLoadProgress progress;
    ASSERT_TRUE(BuildToolpath(data, Settings(), b.toolpath, b.fault, progress, {}));
    // An ordinary comparison finds -0 equal to 0 and would join the lines. The joint is decided by
    // bits, so the second line starts a chain of its own.
    EXPECT_EQ(b.toolpath.ToolSegmentTable[1].Lines[kWorkFeed].ChainStarts, (std::vector<int64_t>{0, 1}));
    const std::vector<Osy> walked = WalkedVertices(data, Settings(), 1, kWorkFeed);
    // Makes sure the walk really gives the two zeros different signs; otherwise the comparison
    // below would prove nothing.
    ASSERT_TRUE(std::signbit(walked[1].x) && !std::signbit(walked[2].x));
    EXPECT_TRUE(SameBits(b.Vertices(1, kWorkFeed), walked));
}

TEST(BuildToolpath, NothingIsDrawnAfterProgramEnd)
{
    const Built b = Build("T1\nG0 X0 Y0 Z0\nG1 X1\nM30\n");
    // Records after M30 can only come from the same line; build them by hand.
    RGcodeLine feed = Record(kCtG, 1);
    // Only X is given, and 7 is away from the start, so this feed would add a line if it were
    // drawn.
    feed.XYZ.x = 7;
    const RGcodeLine rapid = Record(kCtG, 0, {0, 0, 0});
    const TGcodeData data = DataOf({Record(kCtTool, 1), rapid, Record(kCtM, 30), feed, rapid});
    Built after;
    TLoadProgress progress;
    ASSERT_TRUE(BuildToolpath(data, Settings(), after.toolpath, after.fault, progress, {}));
    EXPECT_EQ(after.toolpath.ToolSegmentTable[1].Lines[kWorkFeed].PtCnt, 0);
    EXPECT_EQ(after.toolpath.ToolSegmentTable[1].Lines[kRapidFeed].PtCnt, 0);
    // For comparison, the program with its feed before the M30 keeps that one line.
    EXPECT_EQ(b.toolpath.ToolSegmentTable[1].Lines[kWorkFeed].PtCnt, 2);
}

TEST(BuildToolpath, ToolChangeChecks)
{
    // With the parser's check off, the rapid before T1 reaches the builder, which must refuse it
    // itself.
    const Built motionFirst = Build("G0 X0 Y0 Z0\nG1 X5\nT1\n", Settings(), false);
    EXPECT_FALSE(motionFirst.ok);
    EXPECT_EQ(motionFirst.fault.ErrCode, kErrMotionBeforeTool);

    // Moves before the first rapid pass, and belong to no drawn tool.
    const Built feedFirst = Build("G1 X5 Y5 Z5\nT1\nG0 X0 Y0 Z0\nG1 X1\n", Settings(), false);
    EXPECT_TRUE(feedFirst.ok);
    // The feed to X5 Y5 Z5 leaves no trace, and tool 1 starts at its own rapid.
    EXPECT_EQ(feedFirst.Vertices(1, kWorkFeed), Pts({{0, 0, 0}, {1, 0, 0}}));

    // A hand-made first rapid without Z (the parser never writes one when it checks).
    RGcodeLine rapid = Record(kCtG, 0);
    rapid.XYZ.x = 1;
    rapid.XYZ.y = 1;
    const TGcodeData data = DataOf({Record(kCtTool, 7), rapid});
    Built incomplete;
    TLoadProgress progress;
    EXPECT_FALSE(BuildToolpath(data, Settings(), incomplete.toolpath, incomplete.fault, progress, {}));
    EXPECT_EQ(incomplete.fault.ErrCode, kErrIncompleteFirstRapid);
    // The fault names the tool whose first rapid was incomplete.
    EXPECT_EQ(incomplete.fault.ErrTmp, 7);
}

// Each vertex's line: its segment and its number within it, counted on over segment ends,
// and coordinates of any size (the largest only the general number writer takes).
TEST(BuildToolpath, ViewDumpNumbersEveryVertexWithinItsSegment)
{
    // Leaves Y and Z not given, so the dump must show them at the rapid's 0.
    RGcodeLine feed = Record(kCtG, 1);
    feed.XYZ.x = 1.5f;
    const TGcodeData data =
        DataOf({Record(kCtTool, 3), Record(kCtG, 0, {0, 0, 0}), feed, Record(kCtG, 1, {3e9f, -1e10f, -0.25f})});
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("mivora-viewdump-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Built b;
    TLoadProgress progress;
    // The segment length of 3 is taken as 2, so each line gets a segment of its own and the vertex
    // number starts again at 0 for the second.
    ASSERT_TRUE(BuildToolpath(data, Settings(3), b.toolpath, b.fault, progress, {true, dir.string()}));
    const auto read = [&] {
        std::ifstream in(dir / "DumpView.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    EXPECT_EQ(read(),
              "NewTool=3 OldTool=0\n"
              "T=3 WorkSegId=0 WF Id=0 WF=   0.000,   0.000,   0.000\n"
              "T=3 WorkSegId=0 WF Id=1 WF=   1.500,   0.000,   0.000\n"
              "T=3 WorkSegId=1 WF Id=0 WF=   1.500,   0.000,   0.000\n"
              "T=3 WorkSegId=1 WF Id=1 WF=" +
                  FormatCoord3(3e9f) + "," + FormatCoord3(-1e10f) + ",  -0.250\n");

    // Stopped (a new load has begun), it leaves the old file and nothing else.
    std::ofstream(dir / "DumpView.txt", std::ios::binary) << "old\n";
    DisplayCounts counts;
    // The dump writer takes the finished counts as input, so they have to be made first.
    ASSERT_TRUE(CountDisplayVertices(data, Settings(3), counts, b.fault, progress));
    // Already set when the writer starts.
    const std::atomic<bool> stop{true};
    WriteViewDump(data, Settings(3), counts, {true, dir.string()}, stop);
    EXPECT_EQ(read(), "old\n");
    // No temporary file may be left beside the old dump.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
    std::filesystem::remove_all(dir);
}

// Arcs (centres given absolute) in all three planes (the plane often left changed across pieces), rapids, feeds and
// tool changes; an M30 two thirds in, with more motion and a new tool after it.
TGcodeData MixedProgramWithEndInTheMiddle()
{
    std::string text = "T1\nG0 X0 Y0 Z5\n";
    // The patterns repeat every 3, 5, 7, 9 and 11 rounds, so planes, levels and tool changes keep
    // meeting in new combinations.
    for (int i = 0; i < 60; ++i) {
        const std::string x = std::to_string(i), y = std::to_string(i % 5), cx = std::to_string(i + 2);
        text += "G17\nG1 X" + x + " Y" + y + " Z-1\n";
        // A quarter of a circle of radius 2. In round 0 it goes from (0, 0) to (2, 2) around (2,
        // 0).
        text += "G3 X" + cx + " Y" + std::to_string(i % 5 + 2) + " I" + cx + " J" + y + "\n";
        // Only the centre is given, so this is a full turn. The centre lies 1 above the start in
        // Y, and Z changes on the way.
        text += "G2 I" + cx + " J" + std::to_string(i % 5 + 3) + " Z-2\n";
        text += "G0 X" + x + " Y" + x + " Z" + std::to_string(i % 3 - 1) + "\n";
        // The first change is in round 4 and gives T2, the next in round 13 and gives T3.
        if (i % 9 == 4)
            text += "T" + std::to_string(2 + i % 2) + "\n";
        if (i % 7 == 3)
            text += "G18\nG2 I1 K0\n";
        if (i % 11 == 5)
            text += "G19\nG3 J1 K0 X" + cx + "\n";
    }
    // Lies in the last third, after the M30 put in below, so tool 4 must not appear in any count.
    text += "T4\nG0 X1 Y1 Z1\nG1 X5\n";
    const ParsedProgram parsed = ParseProgram(text);
    EXPECT_FALSE(parsed.Fault.Failed()) << parsed.Fault.ErrCode << " " << parsed.Fault.ErrTmp;
    const RGcodeLine end = Record(kCtM, 30);
    // The M30 is put in by hand because the parser stops at one and would never give the records
    // after it.
    const size_t endAt = parsed.Data.size() * 2 / 3;
    TGcodeData data;
    // One more than was parsed, for the added M30.
    data.Allocate(parsed.Data.size() + 1);
    for (size_t i = 0; i < parsed.Data.size(); ++i) {
        if (i == endAt)
            data.Append(end, {});
        data.Append(parsed.Data[i], {});
    }
    return data;
}

// What walking the records one at a time finds, with a mark every pieceRecords records.
DisplayCounts WalkedOneAtATime(const TGcodeData& data, const ToolpathSettings& settings)
{
    DisplayCounts counts;
    ChainCountingSink sink;
    ToolpathWalker walker(settings, sink);
    std::array<bool, 65> seen{};
    // End stops on the first M30, which is not walked itself, or at the size of the data if there
    // is none.
    for (; counts.End < data.size() && !data[counts.End].Is(kCtM, 30); ++counts.End) {
        const RGcodeLine& r = data[counts.End];
        // Taken before the record is walked, so a mark holds the state with which its piece
        // begins. The first mark is at record 0.
        if (counts.End % settings.PieceRecords == 0)
            counts.Marks.push_back({counts.End, walker.State(), sink.Lists});
        // The exchange marks the tool as seen and returns the old value, so only its first use is
        // listed. The range check comes first and keeps the index inside the array.
        if (r.CType == kCtTool && r.Code >= 1 && r.Code <= 64 && !std::exchange(seen[r.Code], true))
            counts.ToolOrder.push_back(static_cast<uint8_t>(r.Code));
        walker.Step(r);
    }
    for (int t = 1; t <= 64; ++t) {
        for (const FeedKind kind : {kWorkFeed, kRapidFeed}) {
            counts.Points[t][kind] = sink.Lists[t][kind].Vertices;
            counts.Chains[t][kind] = sink.Lists[t][kind].Chains;
        }
    }
    return counts;
}

// A piece can't know the position, plane or tool left by the one before it, so counting in pieces
// must still arrive at the totals, chains and marks of a single walk.
TEST(CountDisplayVertices, PiecesCountedSideBySideAgreeWithOneWalk)
{
    const TGcodeData data = MixedProgramWithEndInTheMiddle();
    ToolpathSettings settings = Settings(50);
    // Seven records are fewer than many rounds of the program have, so pieces begin in the middle
    // of arcs, planes and tools.
    settings.PieceRecords = 7;
    const size_t end = WalkedOneAtATime(data, settings).End;
    // Without records after the M30 the test would not show that they are ignored.
    ASSERT_LT(end, data.size());
    // Small pieces, and pieces whose second one starts with the M30.
    for (const size_t pieceRecords : {size_t{7}, end}) {
        settings.PieceRecords = pieceRecords;
        const DisplayCounts expected = WalkedOneAtATime(data, settings);
        // Tool 4 comes only after the M30 and is missing.
        EXPECT_EQ(expected.ToolOrder, (std::vector<uint8_t>{1, 2, 3}));
        for (const int threads : {1, 2, 8}) {
            SCOPED_TRACE("piece " + std::to_string(pieceRecords) + ", threads " + std::to_string(threads));
            settings.Threads = threads;
            DisplayCounts counts;
            LoadFault fault;
            TLoadProgress progress;
            ASSERT_TRUE(CountDisplayVertices(data, settings, counts, fault, progress));
            EXPECT_TRUE(counts == expected);
            // The check above covers everything; these repeat its parts so that a failure shows
            // which one differs.
            EXPECT_EQ(counts.Points, expected.Points);
            EXPECT_EQ(counts.Chains, expected.Chains);
            EXPECT_EQ(counts.Marks.size(), expected.Marks.size());
        }
    }

    // The buffers filled from the small pieces are those of a single piece.
    Built pieces, whole;
    TLoadProgress progress;
    settings.PieceRecords = 7;
    const PointCounts points = WalkedOneAtATime(data, settings).Points;
    ASSERT_TRUE(BuildToolpath(data, settings, pieces.toolpath, pieces.fault, progress, {}));
    // Makes the whole program one piece.
    settings.PieceRecords = data.size();
    ASSERT_TRUE(BuildToolpath(data, settings, whole.toolpath, whole.fault, progress, {}));
    for (int t = 1; t <= 4; ++t) {
        for (const FeedKind kind : {kWorkFeed, kRapidFeed}) {
            // Compares the coordinates; the next check compares their bits with those of the
            // direct walk.
            EXPECT_EQ(pieces.Vertices(t, kind), whole.Vertices(t, kind)) << t;
            EXPECT_TRUE(SameBits(pieces.Vertices(t, kind), WalkedVertices(data, settings, t, kind))) << t;
            EXPECT_EQ(pieces.toolpath.ToolSegmentTable[t].Lines[kind].ChainStarts,
                      whole.toolpath.ToolSegmentTable[t].Lines[kind].ChainStarts)
                << t;
            EXPECT_EQ(pieces.toolpath.ToolSegmentTable[t].Lines[kind].PtCnt, points[t][kind]) << t;
        }
    }
    // Guards against an empty comparison: tool 2 must have drawn something, and tool 4, after the
    // end, nothing.
    EXPECT_GT(points[2][kWorkFeed], 0);
    EXPECT_EQ(points[4][kWorkFeed], 0);
}

TEST(CountDisplayVertices, TheBudgetTakesExactlyTheVerticesCounted)
{
    const TGcodeData data = MixedProgramWithEndInTheMiddle();
    ToolpathSettings settings = Settings();
    settings.PieceRecords = 5;
    // Adds up the vertices of both kinds for all tools, since the budget covers them together.
    int64_t total = 0;
    for (const auto& tool : WalkedOneAtATime(data, settings).Points)
        total += tool[kWorkFeed] + tool[kRapidFeed];
    // The exact total must fit, and one vertex less must not.
    for (const int64_t budget : {total, total - 1}) {
        settings.VertexBudget = budget;
        DisplayCounts counts;
        LoadFault fault;
        TLoadProgress progress;
        EXPECT_EQ(CountDisplayVertices(data, settings, counts, fault, progress), budget == total);
        // A count that fits leaves the fault at its running state; one that doesn't is reported as
        // out of memory.
        EXPECT_EQ(fault.ErrCode, budget == total ? kLoadRunning : kErrOutOfMemory);
    }
}

}  // namespace
}  // namespace mivora::test
