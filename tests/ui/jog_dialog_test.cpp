// The jog dialog through its widgets against the simulated unit: a held move runs only
// while the operator holds it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "core/machine_state.h"
#include "gui_test_util.h"
#include "machine/machine_supervisor.h"
#include "machine_dialog_fixture.h"
#include "ui/machine/jog_dialog.h"

namespace mivora::test {
namespace {

class JogDialogTest : public MachineDialogUiTest {
protected:
    void SetUp() override
    {
        MachineDialogUiTest::SetUp();
        Connect([](sim::UnitOptions& o) {
            o.counterAtPosition = true;
            o.start = {100.0, 50.0, -20.0};
        });
        RGlob.RefBodGlob = {10.0f, 20.0f, -5.0f};
    }

    void RunDialog(ui::JogDialog& dialog, const std::function<void()>& whileOpen)
    {
        MachineDialogUiTest::RunDialog(dialog, whileOpen, [&] {
            dialog.Model().SbtnStopMouseDown();
            EXPECT_TRUE(QTest::qWaitFor([&] { return Idle(dialog); }, 20000)) << "the jog stops";
        });
    }

    bool Idle(ui::JogDialog& dialog) { return !dialog.Model().Jogging() && !Supervisor().Moving(); }

    // The true X comes to rest (two reads some simulated time apart agree) soon after the
    // stop, whatever the load of the test machine: the axis brakes, it does not run on.
    bool XComesToRest()
    {
        for (int read = 0; read < 100; ++read) {
            const double before = unit_->Position()[0];
            QTest::qWait(50);
            if (unit_->Position()[0] == before)
                return true;
        }
        return false;
    }
};

TEST_F(JogDialogTest, StepButtonMovesByTheStepAndOkKeepsTheOrigin)
{
    ui::JogDialog dialog(nullptr);
    RunDialog(dialog, [&] {
        QTest::mouseClick(FindButton(&dialog, "10"), Qt::LeftButton);
        QTest::mouseClick(dialog.DirectionButton(JogDir::YPlus), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(dialog); }, 20000));
        EXPECT_NEAR(unit_->Position()[1], 60.0, 0.01);
        QTest::keyClick(&dialog, Qt::Key_Z, Qt::ShiftModifier);
        EXPECT_NEAR(RGlob.TmpRefBod.z, -20.0, 0.01);
        EXPECT_NEAR(RGlob.RefBodGlob.z, -5.0, 0.01) << "nothing is stored before OK";
        SaveScreenshot(&dialog, "jog_dialog");
        QTest::mouseClick(FindButton(&dialog, "OK"), Qt::LeftButton);
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_NEAR(RGlob.RefBodGlob.z, -20.0, 0.01);
}

TEST_F(JogDialogTest, ContinuousMoveStopsWhenReleasedOrWhenThePointerLeaves)
{
    ui::JogDialog dialog(nullptr);
    RunDialog(dialog, [&] {
        QTest::mouseClick(FindButton(&dialog, "Plynule"), Qt::LeftButton);
        // Slow enough that a loaded test machine releases long before the end of travel.
        dialog.findChildren<QSlider*>().front()->setValue(1);
        QPushButton* plusX = dialog.DirectionButton(JogDir::XPlus);

        QTest::mousePress(plusX, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return unit_->Position()[0] > 101.0; }, 20000));
        QTest::mouseRelease(plusX, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(dialog); }, 20000));
        EXPECT_TRUE(XComesToRest());
        EXPECT_LT(unit_->Position()[0], 200.0);

        // Held, then the pointer slides off the button: the move stops as on release.
        const double x = unit_->Position()[0];
        QTest::mousePress(plusX, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return unit_->Position()[0] > x + 1.0; }, 20000));
        QMouseEvent leave(QEvent::MouseMove, QPointF(-50, -50), plusX->mapToGlobal(QPointF(-50, -50)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plusX, &leave);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(dialog); }, 20000));
        EXPECT_TRUE(XComesToRest());
        EXPECT_LT(unit_->Position()[0], 200.0);

        // Held, then the dialog loses the window focus.
        const double x2 = unit_->Position()[0];
        QTest::mousePress(plusX, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return unit_->Position()[0] > x2 + 1.0; }, 20000));
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(&dialog, &deactivate);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(dialog); }, 20000));
        EXPECT_TRUE(XComesToRest());
        EXPECT_LT(unit_->Position()[0], 200.0);
        QTest::mouseRelease(plusX, Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace mivora::test
