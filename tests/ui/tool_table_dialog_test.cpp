/*
 * Drives the modal tool table through its named child widgets and compares the result with the
 * shared RGlob.TabLayer. Each test first registers a handler with WhenModal and then opens the
 * dialog; the handler clicks and closes it while the opening call blocks. Box edits stay in the
 * dialog until it is accepted, so the checks on RGlob come after the call returns.
 */
#include "ui/dialogs/tool_table_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "../nc/tool_table_fixture.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "dialog_test_support.h"
#include "nc/program_store.h"
#include "ui/station_dialogs.h"

namespace mivora {
namespace {

using test::LoggedWith;
using test::WhenModal;
using ui::TToolDialog;

// Builds the object name from kind and tool number, such as "ChBoxUseT" and 5 for ChBoxUseT5. The
// result is null when there is no such box.
QCheckBox* Box(TToolDialog& d, const char* kind, int n)
{
    return d.findChild<QCheckBox*>(QString(kind) + QString::number(n));
}

class ToolTableDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMachineState();
        TLog::Reset();
        test::LoadTwoToolProgram(0x0000A000);
        window_.resize(1280, 800);
        window_.show();
    }
    // Puts an empty program in place of the loaded one, so that it does not reach the next test.
    void TearDown() override { SetLoadedProgram(std::make_shared<NcProgram>()); }

    QWidget window_;
};

TEST_F(ToolTableDialog, ShowsTheProgramsToolsAndCouplesTheBoxesOfARowUntilCancel)
{
    RGlob.Tool[2].JmNastroje = "FREZA 3)";  // from "T2 (FREZA 3)": the bracket the program keeps
    WhenModal<TToolDialog>([](TToolDialog& d) {
        // The dialog has a named row for each of the 64 tools, and only those of the program are
        // visible.
        for (int n = 1; n <= 64; ++n)
            EXPECT_EQ(d.findChild<QWidget*>("LineT" + QString::number(n))->isVisible(), n == 2 || n == 5) << n;
        EXPECT_FALSE(d.findChild<QLabel*>("LabNoFile")->isVisible());
        EXPECT_EQ(d.findChild<QLabel*>("LabPathLenT2")->text(), "1234.568");
        EXPECT_EQ(d.findChild<QPushButton*>("SbtnT5")->text(), "GRAVIR 30");
        EXPECT_EQ(d.findChild<QPushButton*>("SbtnT2")->text(), "FREZA 3");
        // Filling did not couple: tool 5 is machined but not drawn.
        EXPECT_TRUE(Box(d, "ChBoxUseT", 5)->isChecked());
        EXPECT_FALSE(Box(d, "ChBoxViewT", 5)->isChecked());
        test::SaveScreenshot(d, "tool_table");

        // Hiding a tool also takes it out of machining.
        QTest::mouseClick(Box(d, "ChBoxViewT", 2), Qt::LeftButton);
        EXPECT_FALSE(Box(d, "ChBoxUseT", 2)->isChecked());
        // The other way round, choosing a tool for machining also shows it.
        QTest::mouseClick(Box(d, "ChBoxUseT", 2), Qt::LeftButton);
        EXPECT_TRUE(Box(d, "ChBoxViewT", 2)->isChecked());
        QTest::mouseClick(Box(d, "ChBoxUseT", 5), Qt::LeftButton);
        EXPECT_FALSE(Box(d, "ChBoxViewT", 5)->isChecked());
        // Clicked twice, on and off again, so the row ends hidden and its machining box must be
        // clear.
        QTest::mouseClick(Box(d, "ChBoxViewT", 5), Qt::LeftButton);
        QTest::mouseClick(Box(d, "ChBoxViewT", 5), Qt::LeftButton);
        EXPECT_FALSE(Box(d, "ChBoxUseT", 5)->isChecked());
        // The boxes of the neighbouring rows keep their ticks, so the coupling stays within one
        // row.
        EXPECT_TRUE(Box(d, "ChBoxUseT", 4)->isChecked() && Box(d, "ChBoxUseT", 6)->isChecked());
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(ui::ExecToolTableDialog(&window_));
    // The clicks left both boxes of tool 5 clear, yet Use is still true here: Cancel writes
    // nothing back.
    EXPECT_TRUE(RGlob.TabLayer[5].Use);
    EXPECT_FALSE(RGlob.TabLayer[5].Show);
    EXPECT_EQ(LoggedWith(""), (std::vector<std::string>{"Sys:ToolDg open", "Usr:Cancel", "Sys:ToolDg close"}));
}

TEST_F(ToolTableDialog, OkWritesTheBoxesBackAndANewShowingReloadsThem)
{
    WhenModal<TToolDialog>([](TToolDialog& d) {
        QTest::mouseClick(Box(d, "ChBoxViewT", 2), Qt::LeftButton);
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_TRUE(ui::ExecToolTableDialog(&window_));
    EXPECT_FALSE(RGlob.TabLayer[2].Show);
    // Only the view box was clicked; this value comes from the coupling.
    EXPECT_FALSE(RGlob.TabLayer[2].Use);
    EXPECT_TRUE(RGlob.TabLayer[3].Show);

    // Changes the table while no dialog is open, to a shown but unused tool. The next opening must
    // display just that pair, which proves that the boxes are filled afresh and that filling does
    // not couple them.
    RGlob.TabLayer[2].Show = true;
    bool reloaded = false;
    WhenModal<TToolDialog>([&](TToolDialog& d) {
        reloaded = Box(d, "ChBoxViewT", 2)->isChecked() && !Box(d, "ChBoxUseT", 2)->isChecked();
        d.findChild<QPushButton*>("SbtnCancel")->click();
    });
    ui::ExecToolTableDialog(&window_);
    EXPECT_TRUE(reloaded);
}

TEST_F(ToolTableDialog, WithoutAProgramOnlyTheNoFileTextShows)
{
    for (int n = 1; n <= 64; ++n)
        RGlob.TabLayer[n].Data = false;
    // Starts as false, so the test also fails if the handler never runs.
    bool noFile = false;
    WhenModal<TToolDialog>([&](TToolDialog& d) {
        noFile = d.findChild<QLabel*>("LabNoFile")->isVisible() &&
                 d.findChild<QLabel*>("LabNoFile")->text() == "Není otevřen soubor";
        QTest::keyClick(&d, Qt::Key_Return);
    });
    // Return still counts as OK when there is no tool to list.
    EXPECT_TRUE(ui::ExecToolTableDialog(&window_));
    EXPECT_TRUE(noFile);
}

}  // namespace
}  // namespace mivora
