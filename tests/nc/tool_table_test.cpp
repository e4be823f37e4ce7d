/*
 * Checks that the tool table edits its own copy of the layers in RGlob.TabLayer. Load fills the
 * rows, the setters change the copy, and then Ok writes it back or Cancel drops it. The layers,
 * the log and the loaded program are global, so each test sets them up afresh.
 */
#include "nc/tool_table.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "nc/program_store.h"
#include "tool_table_fixture.h"

namespace mivora {
namespace {

// A program with toolpaths of tools 2 and 5; tool 5 is stored machined but not drawn.
class ToolTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMachineState();
        TLog::Reset();
        test::LoadTwoToolProgram(0x000000FF);
    }
    // Puts an empty program back, so that later tests don't see these path lengths.
    void TearDown() override { SetLoadedProgram(std::make_shared<NcProgram>()); }

    TToolTable table_;
};

TEST_F(ToolTable, ShowsTheRowsOfTheProgramsToolsWithNameLengthAndColour)
{
    table_.Load();
    EXPECT_FALSE(table_.NoFile());
    for (int n = 1; n <= 64; ++n)
        EXPECT_EQ(table_.Row(n).Visible, n == 2 || n == 5) << n;
    EXPECT_EQ(table_.Row(2).PathLength, "1234.568");
    // Lengths are padded to eight characters, so the column lines up.
    EXPECT_EQ(table_.Row(5).PathLength, "  12.300");
    EXPECT_EQ(table_.Row(5).Name, "GRAVIR 30");
    // The stored colour 0x000080FF has red in its low byte; the row has opaque alpha on top, then
    // red, green and blue.
    EXPECT_EQ(table_.Row(5).Color, 0xFFFF8000u);
    // Loading never couples: Use without Show stays as stored.
    EXPECT_TRUE(table_.Row(5).Use);
    EXPECT_FALSE(table_.Row(5).Show);
    EXPECT_EQ(TLog::SysLines().size(), 1u);
}

// Hiding a tool also stops its use, and showing it turns use on. Using a tool shows it, but ending
// its use leaves it shown.
TEST_F(ToolTable, CouplesOnlyTheTwoBoxesOfOneRow)
{
    table_.Load();
    table_.SetShow(2, false);
    EXPECT_FALSE(table_.Row(2).Use);
    table_.SetUse(2, true);
    EXPECT_TRUE(table_.Row(2).Show);
    table_.SetUse(2, false);
    EXPECT_TRUE(table_.Row(2).Show);
    table_.SetShow(5, true);
    EXPECT_TRUE(table_.Row(5).Use);
    for (int n : {1, 3, 4, 6})
        EXPECT_TRUE(table_.Row(n).Show && table_.Row(n).Use) << n;
}

TEST_F(ToolTable, OkWritesEveryLayerAndCancelNone)
{
    table_.Load();
    table_.SetShow(2, false);
    table_.Cancel();
    EXPECT_TRUE(RGlob.TabLayer[2].Show);
    EXPECT_TRUE(RGlob.TabLayer[2].Use);

    table_.Load();
    table_.SetShow(2, false);
    table_.Ok();
    EXPECT_FALSE(RGlob.TabLayer[2].Show);
    EXPECT_FALSE(RGlob.TabLayer[2].Use);
    EXPECT_FALSE(RGlob.TabLayer[5].Show);  // hidden rows keep what was loaded
    EXPECT_TRUE(RGlob.TabLayer[5].Use);
}

TEST_F(ToolTable, WithoutAProgramEveryRowIsHidden)
{
    // The fixture's program stays loaded; clearing the Data marks is enough to empty the table.
    for (int n = 1; n <= 64; ++n)
        RGlob.TabLayer[n].Data = false;
    table_.Load();
    EXPECT_TRUE(table_.NoFile());
    table_.Ok();
    EXPECT_TRUE(RGlob.TabLayer[7].Show);
}

}  // namespace
}  // namespace mivora
