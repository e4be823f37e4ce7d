// The referencing dialog through its widgets against the simulated unit.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>

#include "core/machine_state.h"
#include "gui_test_util.h"
#include "machine/referencing_state.h"
#include "machine_dialog_fixture.h"
#include "ui/machine/referencing_dialog.h"

namespace mivora::test {
namespace {

class ReferencingDialogTest : public MachineDialogUiTest {
protected:
    // Passes the base helper of the same name a second callback, which posts a stop and then waits
    // up to 20 s until the model no longer runs and RefIdle is set. A search that does not end in
    // that time fails the test.
    void RunDialog(ui::ReferencingDialog& dialog, const std::function<void()>& whileOpen)
    {
        MachineDialogUiTest::RunDialog(dialog, whileOpen, [&] {
            PostStop();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Model().Running() && RefIdle; }, 20000))
                << "the referencing stops";
        });
    }

    // Finds a row by the start of its text and returns the whole text, so that the caller compares
    // the ending too. With no match it returns an empty string, which fails that comparison.
    QString Text(ui::ReferencingDialog& dialog, const QString& startsWith)
    {
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text().startsWith(startsWith))
                return label->text();
        }
        return {};
    }
};

TEST_F(ReferencingDialogTest, RowsTurnGreenAndOkCloses)
{
    Connect();
    ui::ReferencingDialog dialog(nullptr);
    RunDialog(dialog, [&] {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return RStatus.RefStatus == 2 && RefIdle && !dialog.Model().Running(); }, 20000));
        // Gives the event loop time to bring the labels and buttons up to date with the model
        // before they are read.
        QTest::qWait(30);
        EXPECT_EQ(Text(dialog, "- reference"), QString::fromUtf8("- reference dokončeny -"));
        SaveScreenshot(&dialog, "referencing_dialog_done");
        QPushButton* ok = FindButton(&dialog, "OK");
        // A failed ASSERT leaves only this lambda, not the test around it.
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(RStatus.RefStatus, 2);
    ExpectCountersMatchTruePosition();
}

TEST_F(ReferencingDialogTest, SpaceStopsTheSearchAndShowsIt)
{
    Connect();
    ui::ReferencingDialog dialog(nullptr);
    RunDialog(dialog, [&] {
        // The key is sent only once axis index 2 is searching, so the stop meets a running search
        // and not one that has yet to begin.
        ASSERT_TRUE(QTest::qWaitFor([&] { return RefAxisStatus[2] == kRefSearching; }, 20000));
        QTest::keyClick(&dialog, Qt::Key_Space);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Model().Running() && RefIdle; }, 20000));
        QTest::qWait(30);
        EXPECT_EQ(Text(dialog, "- zastaveno"), QString::fromUtf8("- zastaveno uživatelem -"));
        SaveScreenshot(&dialog, "referencing_dialog_stopped");
        QTest::keyClick(&dialog, Qt::Key_Escape);  // Cancel once nothing runs
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(RStatus.RefStatus, 0);
    const auto executed = Executed();
    EXPECT_NE(std::find(executed.begin(), executed.end(), "0H"), executed.end());
}

}  // namespace
}  // namespace mivora::test
