// The column of view buttons drives the view: one direction pressed at a time, the zoom
// buttons zoom while held, "Nástroj" follows the tool, "Limity" and "Objekty" move the pivot.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "core/machine_state.h"
#include "ui/station_dialogs.h"
#include "view_test_support.h"

namespace mivora::test {
namespace {

// Builds the view and its button column in one window. Both get window_ as parent, so the raw
// pointers are not deleted here.
class ViewButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so view_ and panel_ are not used
        // while null.
        if (!ui::ToolpathView::OpenGlAvailable())
            GTEST_SKIP() << "no OpenGL 3.3 here: run under Xvfb";
        StationDefaults();
        // A short interval lets a held zoom button make many steps within a brief wait.
        RGlob.ZoomTimInterval = 1;
        view_ = qobject_cast<ui::ToolpathView*>(ui::CreateToolpathView(&window_));
        ASSERT_NE(view_, nullptr);
        view_->ApplyViewCfg();
        panel_ = ui::CreateViewButtons(&window_, view_);
    }

    QPushButton* Button(const char* name) const { return panel_->findChild<QPushButton*>(name); }

    QWidget window_;
    ui::ToolpathView* view_ = nullptr;
    QWidget* panel_ = nullptr;
};

TEST_F(ViewButtons, CaptionsInOrderAndOneDirectionPressed)
{
    QStringList captions;
    // findChildren gives direct children in the order they were added, so this list also checks
    // the order of the column.
    for (QPushButton* b : panel_->findChildren<QPushButton*>())
        captions << b->text();
    EXPECT_EQ(captions,
              QStringList({"Shora", "Z boku", "Zepředu", "Objekty", "Limity", "Přiblížit", "Oddálit", "Nástroj"}));
    EXPECT_TRUE(Button("SbtnViewTop")->isChecked());

    QTest::mouseClick(Button("SbtnViewLeft"), Qt::LeftButton);
    EXPECT_EQ(view_->Camera().Direction(), ViewDirection::Left);
    EXPECT_TRUE(Button("SbtnViewLeft")->isChecked());
    EXPECT_FALSE(Button("SbtnViewTop")->isChecked());
    QTest::mouseClick(Button("SbtnViewLeft"), Qt::LeftButton);  // pressing it again keeps it pressed
    EXPECT_TRUE(Button("SbtnViewLeft")->isChecked());

    // Changed on the view and not by a click: the buttons must follow the view as well as drive
    // it.
    view_->SetDirection(ViewDirection::Front);  // as the main window does at start-up
    EXPECT_TRUE(Button("SbtnViewFront")->isChecked());
    EXPECT_FALSE(Button("SbtnViewLeft")->isChecked());
}

TEST_F(ViewButtons, ZoomButtonsZoomWhileHeld)
{
    // Brings the camera to a known distance, -290, from which the zoom is measured.
    QTest::mouseClick(Button("SbtnViewZoomLim"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view_->Camera().CamZ(), -290);

    QTest::mousePress(Button("SbtnViewZoomIn"), Qt::LeftButton);
    EXPECT_TRUE(view_->Camera().ZoomHeld());
    // The limit is -290 + 4.5 = -285.5. The macro keeps the event loop running, so the zoom timer
    // can tick while the button is down.
    QTRY_VERIFY(view_->Camera().CamZ() > -290 + 3 * 1.5);  // more than one step
    QTest::mouseRelease(Button("SbtnViewZoomIn"), Qt::LeftButton);
    const double held = view_->Camera().CamZ();
    // At the short interval set in SetUp, a zoom that had not stopped would show within this wait.
    QTest::qWait(20);
    EXPECT_DOUBLE_EQ(view_->Camera().CamZ(), held);

    QTest::mousePress(Button("SbtnViewZoomOut"), Qt::LeftButton);
    QTRY_VERIFY(view_->Camera().CamZ() < held);
    QTest::mouseRelease(Button("SbtnViewZoomOut"), Qt::LeftButton);
    EXPECT_FALSE(view_->Camera().ZoomHeld());
}

TEST_F(ViewButtons, ToolFollowsAndObjectsCentresTheProgram)
{
    QTest::mouseClick(Button("SbtnViewTool"), Qt::LeftButton);
    EXPECT_TRUE(view_->Camera().Follow());
    // The same button switches following off again.
    QTest::mouseClick(Button("SbtnViewTool"), Qt::LeftButton);
    EXPECT_FALSE(view_->Camera().Follow());

    RGlob.RefBodGlob = {100, 50, -10};
    ASSERT_TRUE(LoadProgramText("T1\nG0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X20 Y10\nM30\n"));
    QTest::mouseClick(Button("SbtnViewZoomObj"), Qt::LeftButton);
    // The pivot is the middle of the program's extents plus the work origin. X runs 0 to 20, so
    // 100 + 10 = 110; Y runs 0 to 10, so 50 + 5 = 55; Z runs -1 to 5, rapid included, so -10 + 2 =
    // -8.
    const Vec3 pivot = view_->Camera().Pivot();
    EXPECT_DOUBLE_EQ(pivot.x, 110);
    EXPECT_DOUBLE_EQ(pivot.y, 55);
    EXPECT_DOUBLE_EQ(pivot.z, -8);
}

}  // namespace
}  // namespace mivora::test
