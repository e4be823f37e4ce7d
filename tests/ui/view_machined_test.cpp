// The machined part: which vertices of each tool's line lists the records before the
// cycle's current record have drawn, found from the listing the cycle publishes.
#include <gtest/gtest.h>

#include "nc/program_store.h"
#include "ui/view/machined_progress.h"
#include "view_test_support.h"

namespace mivora::test {
namespace {

// Tool 1, tool 2, tool 1 again; the same retract record appears several times.
constexpr const char* kProgram = R"(%
G90 G17
T1
M6
G0 X10 Y10 Z5
G1 Z-1 F300
G2 X30 Y10 I20 J10
G0 Z5
T2
M6
G0 X50 Y50 Z5
G1 Z-1
G1 X60
G0 Z5
T1
M6
G0 X10 Y80 Z5
G1 Z-1
G1 X40
G0 Z5
M30
G1 X100
)";

class Machined : public ::testing::Test {
protected:
    void SetUp() override
    {
        StationDefaults();
        ASSERT_TRUE(LoadProgramText(kProgram));
        program_ = LoadedProgram();
        progress_.Reset(Records(), ToolpathSettings::FromMachine());
    }

    std::shared_ptr<const TGcodeData> Records() const { return {program_, &program_->GcodeData}; }
    const TGcodeData& Data() const { return program_->GcodeData; }
    int64_t PtCnt(int tool, FeedKind kind) const { return program_->Toolpath.ToolSegmentTable[tool].Lines[kind].PtCnt; }

    RListout ListingAt(int64_t i) const
    {
        return {ListoutLine(Data(), i - 1), ListoutLine(Data(), i), ListoutLine(Data(), i + 1)};
    }
    // The index of the n-th record whose listing text starts with `text`.
    int64_t Find(const std::string& text, int n = 1) const
    {
        for (size_t i = 0; i < Data().size(); ++i)
            if (GcodeLineToText(Data(), i, -1).starts_with(text) && --n == 0)
                return static_cast<int64_t>(i);
        return -1;
    }

    std::shared_ptr<const NcProgram> program_;
    MachinedProgress progress_;
};

TEST_F(Machined, CursorCountsEveryVertexTheDisplayHoldsAndNothingAfterM30)
{
    ToolpathCursor cursor(ToolpathSettings::FromMachine());
    for (const RGcodeLine& r : Data())
        cursor.Step(r);
    for (const int tool : {1, 2})
        for (const FeedKind kind : {kWorkFeed, kRapidFeed})
            EXPECT_EQ(cursor.Drawn(tool, kind), PtCnt(tool, kind)) << tool << " " << kind;
    EXPECT_GT(PtCnt(1, kWorkFeed), 8);  // the arc was cut into chords
    EXPECT_EQ(cursor.Drawn(0, kWorkFeed), 0);
    EXPECT_EQ(cursor.Drawn(65, kWorkFeed), 0);
}

TEST_F(Machined, FollowsTheListingForwardThroughRepeatedRecords)
{
    EXPECT_FALSE(progress_.Follow({}));  // the cycle has not listed anything yet
    EXPECT_FALSE(progress_.Follow(ListingAt(0)));
    EXPECT_EQ(progress_.Drawn(1, kWorkFeed), 0);

    // Tool 2 plunging: tool 1's first portion is done, tool 2 has its rapid.
    const int64_t plunge2 = Find("G1 Z-1", 2);
    ASSERT_TRUE(progress_.Follow(ListingAt(plunge2)));
    EXPECT_EQ(progress_.Done(), static_cast<size_t>(plunge2));
    const int64_t firstPortion = progress_.Drawn(1, kWorkFeed);
    EXPECT_GT(firstPortion, 0);
    EXPECT_LT(firstPortion, PtCnt(1, kWorkFeed));
    EXPECT_EQ(progress_.Drawn(2, kWorkFeed), 0);
    EXPECT_EQ(progress_.Drawn(2, kRapidFeed), 2);  // the rapid across to tool 2's start

    // The second "G0 Z5" of the program is found, not the first (already behind).
    const int64_t retract2 = Find("G0 Z5", 2);
    ASSERT_TRUE(progress_.Follow(ListingAt(retract2)));
    EXPECT_EQ(progress_.Drawn(2, kWorkFeed), PtCnt(2, kWorkFeed));
    // A listing of a record already behind does not move back.
    EXPECT_FALSE(progress_.Follow(ListingAt(plunge2)));
    EXPECT_EQ(progress_.Done(), static_cast<size_t>(retract2));

    // Tool 1 again continues after its first portion.
    const int64_t lastRetract = Find("G0 Z5", 3);
    ASSERT_TRUE(progress_.Follow(ListingAt(lastRetract)));
    EXPECT_EQ(progress_.Drawn(1, kWorkFeed), PtCnt(1, kWorkFeed));

    progress_.Clear();
    EXPECT_FALSE(progress_.Active());
    EXPECT_EQ(progress_.Drawn(1, kWorkFeed), 0);
}

TEST_F(Machined, ListingOfAnotherProgramMovesNothing)
{
    RListout foreign = ListingAt(Find("G1 X60"));
    foreign[1].Line.XYZ.x = 61;
    EXPECT_FALSE(progress_.Follow(foreign));
    EXPECT_EQ(progress_.Done(), 0u);
}

}  // namespace
}  // namespace mivora::test
