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
#include "main_window_fixture.h"
#include "ui/main_window.h"

namespace mivora::test {
namespace {

class MainWindowSafetyTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        MotionActive = false;
        StopRequest = false;
        for (int i = ThreadRun.kFirst; i <= ThreadRun.kLast; ++i)
            ThreadRun[i] = false;
        MainWindowTest::TearDown();
    }
};

TEST_F(MainWindowSafetyTest, SpaceInAnyStationWindowAndTheStopButtonsPressRequestTheStop)
{
    Start([] { AutoConnect = false; });
    // A text field of a dialog over the main window has the focus: Space is still the stop.
    QDialog dialog(main_.get());
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    edit->setFocus();
    MotionActive = true;
    StopRequest = false;
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_TRUE(StopRequest);
    EXPECT_TRUE(edit->text().isEmpty()) << "the key went to the stop, not into the field";

    // Without a motion Space is an ordinary key.
    MotionActive = false;
    StopRequest = false;
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_FALSE(StopRequest);
    EXPECT_EQ(edit->text(), " ");
    dialog.hide();

    // The cycle panel's Stop acts on the press, before the finger leaves it.
    main_->CycleStart(100);
    auto* stop = Button("SbtnCycleStop");
    MotionActive = true;
    StopRequest = false;
    QTest::mousePress(stop, Qt::LeftButton);
    EXPECT_TRUE(StopRequest);
    QTest::mouseRelease(stop, Qt::LeftButton);
    MotionActive = false;
    main_->CycleEnd();
}

TEST_F(MainWindowSafetyTest, NoMachineDialogWhileAnotherMachineThreadRuns)
{
    ServeUnit();
    Start();
    ASSERT_TRUE(LinkReady);
    ThreadRun[0] = true;  // a referencing left running in the background
    for (const char* button : {"SbtnMachRef", "SbtnRefPoint"}) {
        SCOPED_TRACE(button);
        bool opened = false;
        QTimer::singleShot(0, main_.get(), [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        QTest::mouseClick(Button(button), Qt::LeftButton);
        QTest::qWait(20);
        EXPECT_FALSE(opened);
    }
    EXPECT_EQ(LogLines("Err:Machine busy").size(), 2u);
}

}  // namespace
}  // namespace mivora::test
