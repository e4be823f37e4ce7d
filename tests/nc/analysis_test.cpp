// Program analysis: start point, extents (arcs included) and cutting length per tool.
#include <gtest/gtest.h>

#include <numbers>

#include "nc/program_analysis.h"
#include "nc_test_util.h"

namespace mivora::test {
namespace {

// Parses short NC programs in memory and checks what AnalyseProgram makes of them: its return
// value, fault, box and cutting length per tool. Analyse wires parser and analysis together and
// keeps the outcomes side by side in Analysed, so a test can tell a refusal with a code from one
// without. Expected boxes and lengths are worked out by hand from the program text.
struct Analysed {
    bool computed = false;
    LoadFault fault;
    ProgramExtents extents;
};

Analysed Analyse(const std::string& program, const AnalysisSettings& settings = {})
{
    ParserSettings parser = DefaultParserSettings();
    // With this check off, programs that open with a feed or an arc must parse without fault, so a
    // refusal comes from AnalyseProgram itself.
    parser.Config.FirstMoveCheck = false;
    const ParsedProgram p = ParseProgram(program, parser);
    EXPECT_FALSE(p.Fault.Failed());
    Analysed a;
    TLoadProgress progress;
    a.computed = AnalyseProgram(p.Data, settings, a.extents, a.fault, progress);
    return a;
}

void ExpectBox(const ProgramExtents& e, Osy min, Osy max)
{
    EXPECT_NEAR(e.MinWCS.x, min.x, 1e-4);
    EXPECT_NEAR(e.MinWCS.y, min.y, 1e-4);
    EXPECT_NEAR(e.MinWCS.z, min.z, 1e-4);
    EXPECT_NEAR(e.MaxWCS.x, max.x, 1e-4);
    EXPECT_NEAR(e.MaxWCS.y, max.y, 1e-4);
    EXPECT_NEAR(e.MaxWCS.z, max.z, 1e-4);
}

TEST(AnalyseProgram, StartPointRules)
{
    const Analysed arcFirst = Analyse("T1\nG2 X1 Y1 I1 J0\nG0 X0 Y0 Z0\n");
    EXPECT_FALSE(arcFirst.computed);
    EXPECT_EQ(arcFirst.fault.ErrCode, kErrArcBeforeXyz);

    const Analysed noRapid = Analyse("T1\nM3\nT2\nS1000\n");
    EXPECT_FALSE(noRapid.computed);
    EXPECT_EQ(noRapid.fault.ErrCode, kErrNoMotion);

    // The first rapid lacks a coordinate: no extents, and no code either.
    RGcodeLine rapid;
    rapid.CType = kCtG;
    rapid.Code = 0;
    rapid.XYZ.x = 1;
    TGcodeData data;
    data.Allocate(1);
    data.Append(rapid, {});
    Analysed incomplete;
    TLoadProgress progress;
    // A false return does not imply an error code: here the fault stays at kLoadRunning, so a
    // caller has to look at the return value as well.
    EXPECT_FALSE(AnalyseProgram(data, {}, incomplete.extents, incomplete.fault, progress));
    EXPECT_EQ(incomplete.fault.ErrCode, kLoadRunning);
    EXPECT_FALSE(incomplete.extents.MinMaxValid);
}

TEST(AnalyseProgram, FeedBeforeTheFirstRapidStartsFromThatRapid)
{
    const Analysed a = Analyse("T1\nG1 X50 Y50 Z-1\nG0 X1 Y2 Z3\nG1 X4\n");
    ASSERT_TRUE(a.computed);
    // The first G1 starts from the rapid's point as well, so it reaches (50, 50, -1).
    ExpectBox(a.extents, {1, 2, -1}, {50, 50, 3});
    // From (1, 2, 3) to (50, 50, -1) is about 68.71, and the last G1 adds 3 from X1 to X4. The
    // rapid back between them adds nothing.
    EXPECT_NEAR(a.extents.ToolWorkLength[1], std::sqrt(49.0 * 49 + 48 * 48 + 4 * 4) + 3, 1e-4);
}

TEST(AnalyseProgram, FullCircleLengthAndBox)
{
    const Analysed a = Analyse("T3\nG0 X10 Y10 Z0\nG2 I15 J10\n");
    ASSERT_TRUE(a.computed);
    EXPECT_NEAR(a.extents.ToolWorkLength[3], 10 * std::numbers::pi, 1e-4);
    ExpectBox(a.extents, {10, 5, 0}, {20, 15, 0});
}

TEST(AnalyseProgram, ThreeQuarterArcIsSplitForItsBox)
{
    const Analysed a = Analyse("T1\nG0 X10 Y0 Z0\nG3 X0 Y-10 I0 J0\n");
    ASSERT_TRUE(a.computed);
    // Counter-clockwise from (10, 0) to (0, -10) passes (0, 10) and (-10, 0). The end points alone
    // would give only x 0..10 and y -10..0.
    ExpectBox(a.extents, {-10, -10, 0}, {10, 10, 0});
    EXPECT_NEAR(a.extents.ToolWorkLength[1], 10 * 1.5 * std::numbers::pi, 1e-4);
}

TEST(AnalyseProgram, ArcInXzPlaneTurnsAgainstItsCode)
{
    // G2 in the XZ plane runs counter-clockwise from x toward z: from (10, 0) over z = 10.
    const Analysed a = Analyse("T1\nG0 X10 Y0 Z0\nG18 G2 X-10 Z0 I0 K0\n");
    ASSERT_TRUE(a.computed);
    ExpectBox(a.extents, {-10, 0, 0}, {10, 0, 10});
}

TEST(AnalyseProgram, HelixRisesBetweenItsEndPoints)
{
    const Analysed a = Analyse("T1\nG0 X5 Y0 Z0\nG3 X-5 Y0 Z-2 I0 J0\n");
    ASSERT_TRUE(a.computed);
    ExpectBox(a.extents, {-5, 0, -2}, {5, 5, 0});
}

TEST(AnalyseProgram, HiddenToolsCountOnlyWhenAsked)
{
    const std::string program = "T1\nG0 X0 Y0 Z0\nG1 X10\nT2\nG0 X100 Y100 Z0\nG1 X120\nT1\nG0 X10 Y0 Z0\nG1 Y10\n";
    AnalysisSettings settings;
    for (int t = 0; t <= 64; ++t)
        settings.Show[t] = t != 2;
    settings.MinMaxVisibleOnly = true;
    const Analysed visible = Analyse(program, settings);
    ASSERT_TRUE(visible.computed);
    // Tool 1 cuts 10 along X and, after tool 2's section, 10 along Y. The rapid to (100, 100)
    // belongs to hidden tool 2 and must not widen the box.
    ExpectBox(visible.extents, {0, 0, 0}, {10, 10, 0});
    EXPECT_NEAR(visible.extents.ToolWorkLength[1], 20, 1e-6);
    EXPECT_EQ(visible.extents.ToolWorkLength[2], 0);

    // Tool 2 stays hidden in Show; this flag alone decides whether it counts.
    settings.MinMaxVisibleOnly = false;
    const Analysed all = Analyse(program, settings);
    ExpectBox(all.extents, {0, 0, 0}, {120, 100, 0});
    EXPECT_NEAR(all.extents.ToolWorkLength[2], 20, 1e-6);
}

TEST(AnalyseProgram, ExtentsShrinkFromTheirStartValues)
{
    const Analysed a = Analyse("T1\nG0 X5000 Y-5000 Z1\n");
    ASSERT_TRUE(a.computed);
    EXPECT_TRUE(a.extents.MinMaxValid);
    // The minimum starts at 4000 and the maximum at -4000, so X5000 never lowers the x minimum and
    // Y-5000 never raises the y maximum.
    ExpectBox(a.extents, {4000, -5000, 1}, {5000, -4000, 1});
}

}  // namespace
}  // namespace mivora::test
