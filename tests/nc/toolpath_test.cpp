// Display buffers: which lines each tool gets, how rapids and arcs are drawn, and how the
// buffers are cut into segments.
#include <gtest/gtest.h>

#include <numbers>

#include "nc/toolpath.h"
#include "nc_test_util.h"

namespace mivora::test {
namespace {

struct Built {
    bool ok = false;
    LoadFault fault;
    TToolpath toolpath;

    std::vector<Osy> Vertices(int tool, FeedKind kind) const
    {
        const TLineList& list = toolpath.ToolSegmentTable[tool].Lines[kind];
        std::vector<Osy> points;
        for (size_t i = 0; i + 2 < list.Vertices.size(); i += 3)
            points.push_back({list.Vertices[i], list.Vertices[i + 1], list.Vertices[i + 2]});
        return points;
    }
};

ToolpathSettings Settings(int32_t segmentLength = 10000)
{
    ToolpathSettings s;
    s.ViewOsOut = 0.01;
    s.ViewSegmentLength = segmentLength;
    for (int t = 1; t <= 64; ++t)
        s.LayerColor[t] = 0x0000FF;
    return s;
}

Built Build(const std::string& program, const ToolpathSettings& settings = Settings(), bool firstMoveCheck = true)
{
    ParserSettings parser = DefaultParserSettings();
    parser.Config.FirstMoveCheck = firstMoveCheck;
    const ParsedProgram p = ParseProgram(program, parser);
    EXPECT_FALSE(p.Fault.Failed()) << p.Fault.ErrCode;
    Built b;
    TLoadProgress progress;
    b.ok = BuildToolpath(p.Data, settings, b.toolpath, b.fault, progress, {});
    return b;
}

std::vector<Osy> Pts(std::initializer_list<Osy> points)
{
    return points;
}

TEST(BuildToolpath, RapidsGoAcrossThenDownOrUpThenAcross)
{
    const Built b = Build("T1\nG0 X0 Y0 Z5\nG0 X10 Y0 Z-1\nG0 X0 Y0 Z5\n");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.Vertices(1, kRapidFeed),
              Pts({{0, 0, 5}, {10, 0, 5}, {10, 0, 5}, {10, 0, -1}, {10, 0, -1}, {10, 0, 5}, {10, 0, 5}, {0, 0, 5}}));
}

TEST(BuildToolpath, RapidLegsOfNoLengthAreLeftOut)
{
    const Built b = Build("T1\nG0 X0 Y0 Z0\nG1 X5 Y2 Z-1\nG0 X10 Y20\nG0 Z5\nG0 Z5\nG1 Z-1\nG0 X0 Y0 Z5\n");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(
        b.Vertices(1, kRapidFeed),
        Pts({{5, 2, -1}, {10, 20, -1}, {10, 20, -1}, {10, 20, 5}, {10, 20, -1}, {10, 20, 5}, {10, 20, 5}, {0, 0, 5}}));
}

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

TEST(BuildToolpath, QuarterArcOfRadiusTenIsNineteenChords)
{
    EXPECT_EQ(ChordCount(10, std::numbers::pi / 2, 0.01), 19);
    const Built b = Build("T1\nG0 X10 Y0 Z0\nG3 X0 Y10 I0 J0\n");
    ASSERT_TRUE(b.ok);
    const std::vector<Osy> v = b.Vertices(1, kWorkFeed);
    ASSERT_EQ(v.size(), 38u);
    EXPECT_EQ(v.front(), (Osy{10, 0, 0}));
    EXPECT_EQ(v.back(), (Osy{0, 10, 0}));  // exactly the record's end point
    for (size_t i = 1; i + 1 < v.size(); i += 2) {
        EXPECT_EQ(v[i], v[i + 1]);  // chords join
        EXPECT_NEAR(std::hypot(v[i].x, v[i].y), 10, 1e-4);
    }
}

TEST(BuildToolpath, HelixRisesLinearlyAlongItsChords)
{
    const Built b = Build("T1\nG0 X10 Y0 Z0\nG3 X-10 Y0 Z-4 I0 J0\n");
    const std::vector<Osy> v = b.Vertices(1, kWorkFeed);
    ASSERT_GE(v.size(), 4u);
    const size_t middle = v.size() / 2;  // start of the middle chord
    EXPECT_NEAR(v[middle].z, -2, 1e-5);
    EXPECT_EQ(v.back(), (Osy{-10, 0, -4}));
}

TEST(BuildToolpath, ChordCountIsBoundedForAbsurdArcs)
{
    EXPECT_EQ(ChordCount(0.005, 1, 0.01), 1);
    EXPECT_EQ(ChordCount(1e9, 2 * std::numbers::pi, 0.01), 10000);
    EXPECT_EQ(ChordCount(10, 1, 0), 10000);
    EXPECT_EQ(ChordCount(10, 1, -1), 1);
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
    EXPECT_EQ(work.SegmentData(2)[0], 4.0f);  // the last line starts at X4
}

TEST(BuildToolpath, AnOddSegmentLengthNeverSplitsALine)
{
    const Built b = Build("T1\nG0 X0 Y0 Z0\nG1 X1\nG1 X2\nG1 X3\n", Settings(5));
    const TLineList& work = b.toolpath.ToolSegmentTable[1].Lines[kWorkFeed];
    ASSERT_EQ(work.SegCnt(), 2);
    EXPECT_EQ(work.Segment[0].PtsInSegment, 4);
    EXPECT_EQ(work.Segment[1].PtsInSegment, 2);
}

TEST(BuildToolpath, ToolsComeBackToTheirBuffers)
{
    const Built b = Build("T1\nG0 X0 Y0 Z0\nG1 X1\nT2\nG0 X5 Y5 Z0\nG1 X6\nT1\nG0 X0 Y0 Z0\nG1 Y1\n");
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.toolpath.ToolOrder, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(b.Vertices(1, kWorkFeed), Pts({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(b.Vertices(2, kWorkFeed), Pts({{5, 5, 0}, {6, 5, 0}}));
    EXPECT_EQ(b.toolpath.ToolSegmentTable[1].ToolMaterial, 0xFFFF0000u);
}

TEST(BuildToolpath, NothingIsDrawnAfterProgramEnd)
{
    const Built b = Build("T1\nG0 X0 Y0 Z0\nG1 X1\nM30\n");
    // Records after M30 can only come from the same line; build them by hand.
    TGcodeData data;
    data.Allocate(5);
    RGcodeLine tool, rapid, end, feed;
    tool.CType = kCtTool;
    tool.Code = 1;
    rapid.CType = kCtG;
    rapid.Code = 0;
    rapid.XYZ = {0, 0, 0};
    end.CType = kCtM;
    end.Code = 30;
    feed.CType = kCtG;
    feed.Code = 1;
    feed.XYZ.x = 7;
    for (const RGcodeLine& r : {tool, rapid, end, feed, rapid})
        data.Append(r, {});
    Built after;
    TLoadProgress progress;
    ASSERT_TRUE(BuildToolpath(data, Settings(), after.toolpath, after.fault, progress, {}));
    EXPECT_EQ(after.toolpath.ToolSegmentTable[1].Lines[kWorkFeed].PtCnt, 0);
    EXPECT_EQ(after.toolpath.ToolSegmentTable[1].Lines[kRapidFeed].PtCnt, 0);
    EXPECT_EQ(b.toolpath.ToolSegmentTable[1].Lines[kWorkFeed].PtCnt, 2);
}

TEST(BuildToolpath, ToolChangeChecks)
{
    const Built motionFirst = Build("G0 X0 Y0 Z0\nG1 X5\nT1\n", Settings(), false);
    EXPECT_FALSE(motionFirst.ok);
    EXPECT_EQ(motionFirst.fault.ErrCode, kErrMotionBeforeTool);

    // Moves before the first rapid pass, and belong to no drawn tool.
    const Built feedFirst = Build("G1 X5 Y5 Z5\nT1\nG0 X0 Y0 Z0\nG1 X1\n", Settings(), false);
    EXPECT_TRUE(feedFirst.ok);
    EXPECT_EQ(feedFirst.Vertices(1, kWorkFeed), Pts({{0, 0, 0}, {1, 0, 0}}));

    // A hand-made first rapid without Z (the parser never writes one when it checks).
    TGcodeData data;
    data.Allocate(2);
    RGcodeLine tool, rapid;
    tool.CType = kCtTool;
    tool.Code = 7;
    rapid.CType = kCtG;
    rapid.Code = 0;
    rapid.XYZ.x = 1;
    rapid.XYZ.y = 1;
    data.Append(tool, {});
    data.Append(rapid, {});
    Built incomplete;
    TLoadProgress progress;
    EXPECT_FALSE(BuildToolpath(data, Settings(), incomplete.toolpath, incomplete.fault, progress, {}));
    EXPECT_EQ(incomplete.fault.ErrCode, kErrIncompleteFirstRapid);
    EXPECT_EQ(incomplete.fault.ErrTmp, 7);
}

}  // namespace
}  // namespace mivora::test
