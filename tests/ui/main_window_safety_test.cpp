// The station's safety in the window: the Stop request reaches a running motion from any
// of its windows at once, and no dialog that moves the machine opens while another machine
// thread runs.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/machine_state.h"
#include "machine/machine_supervisor.h"
#include "main_window_fixture.h"
#include "ui/main_window.h"

namespace mivora::test {
namespace {

class MainWindowSafetyTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        Supervisor().SetMoving(false);
        WithdrawStop();
        held_.Release();
        MainWindowTest::TearDown();
    }
    MachineLease held_;
};

TEST_F(MainWindowSafetyTest, SpaceInAnyStationWindowAndTheStopButtonsPressRequestTheStop)
{
    Start([] { AutoConnect = false; });
    // A text field of a dialog over the main window has the focus: Space is still the stop.
    QDialog dialog(main_.get());
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    edit->setFocus();
    Supervisor().SetMoving(true);
    WithdrawStop();
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_TRUE(StopPending());
    EXPECT_TRUE(edit->text().isEmpty()) << "the key went to the stop, not into the field";

    // Without a motion Space is an ordinary key.
    Supervisor().SetMoving(false);
    WithdrawStop();
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_FALSE(StopPending());
    EXPECT_EQ(edit->text(), " ");
    dialog.hide();

    // The cycle panel's Stop acts on the press, before the finger leaves it.
    main_->CycleStart(100);
    auto* stop = Button("SbtnCycleStop");
    Supervisor().SetMoving(true);
    WithdrawStop();
    QTest::mousePress(stop, Qt::LeftButton);
    EXPECT_TRUE(StopPending());
    QTest::mouseRelease(stop, Qt::LeftButton);
    Supervisor().SetMoving(false);
    main_->CycleEnd();
}

TEST_F(MainWindowSafetyTest, NoMachineDialogWhileAnotherMachineThreadRuns)
{
    ServeUnit();
    Start();
    ASSERT_TRUE(LinkReady);
    held_ = Supervisor().Acquire(MachineJob::Referencing);  // a referencing left running in the background
    for (const char* button : {"SbtnMachRef", "SbtnRefPoint"}) {
        SCOPED_TRACE(button);
        bool opened = false;
        QTimer::singleShot(0, main_.get(), [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        // Pressed before the window's next tick disables it.
        Button(button)->setEnabled(true);
        QTest::mouseClick(Button(button), Qt::LeftButton);
        QTest::qWait(20);
        EXPECT_FALSE(opened);
    }
    EXPECT_EQ(LogLines("Err:Machine busy").size(), 2u);
}

}  // namespace
}  // namespace mivora::test
