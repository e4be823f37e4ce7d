// The jog dialog through its widgets against the simulated unit: a held move runs only
// while the operator holds it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "core/machine_state.h"
#include "gui_test_util.h"
#include "machine/machine_supervisor.h"
#include "machine/measurement_state.h"
#include "machine_dialog_fixture.h"
#include "ui/machine/jog_dialog.h"
#include "ui/machine/sensor_dialog.h"

namespace mivora::test {
namespace {

class JogDialogTest : public MachineDialogUiTest {
protected:
    void SetUp() override
    {
        MachineDialogUiTest::SetUp();
        Prepare();
        Connect([this](sim::UnitOptions& o) {
            o.counterAtPosition = true;
            o.start = {100.0, 50.0, -20.0};
            AdjustUnit(o);
        });
        RGlob.RefBodGlob = {10.0f, 20.0f, -5.0f};
    }
    // Settings of the station and of the unit a test needs beyond the fixture's.
    virtual void Prepare() {}
    virtual void AdjustUnit(sim::UnitOptions&) {}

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

// The movable sensor measured over the jog dialog: the operator confirms the measurement in
// the sensor dialog, then closes the jog dialog, which keeps (OK) or drops (Cancel) it.
struct SensorOverJogCase {
    const char* jogButton;
    double originZ;  // RefBodGlob.z afterwards
};

class JogSensorTest : public JogDialogTest, public testing::WithParamInterface<SensorOverJogCase> {
protected:
    void Prepare() override
    {
        Limity.z = -80.0f;
        RGlob.PohybSens.Use = true;
        RGlob.PohybSens.Thick = 10.0;
        RGlob.PohybSens.Tlac = false;
        RGlob.PohybSens.AutoPos = false;
        RGlob.AutoClose = false;
    }
    // The measured origin: the sensor's top at -42.5 less its 10 mm.
    void AdjustUnit(sim::UnitOptions& o) override { o.sensorSurfaceZ = -42.5; }
    // The station's one sensor dialog was made over no window here: it goes with the test
    // (its engine side holds this test's bridge).
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ui::SensorDialog*>(w))
                delete w;
        JogDialogTest::TearDown();
    }

    static ui::SensorDialog* OpenSensorDialog()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* sensor = qobject_cast<ui::SensorDialog*>(w); sensor && sensor->isVisible())
                return sensor;
        return nullptr;
    }
    static bool ShowsLabel(QWidget* dialog, const QString& text)
    {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && label->text().trimmed() == text)
                return true;
        return false;
    }
};

TEST_P(JogSensorTest, MeasurementConfirmedInTheSensorDialogBecomesTheOriginOnlyWithOk)
{
    ui::JogDialog dialog(nullptr);
    RunDialog(dialog, [&] {
        OperatorClick(FindButton(&dialog, "Senzor"));
        ui::SensorDialog* sensor = OpenSensorDialog();
        ASSERT_NE(sensor, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sensor->Model().Running() && SenzorMereniOk; }, 20000));
        QTest::qWait(30);  // the dialog's timer draws the result
        OperatorClick(FindButton(sensor, "OK"));
        EXPECT_FALSE(sensor->isVisible()) << "the sensor dialog takes the operator's OK";
        EXPECT_NEAR(RGlob.TmpRefBod.z, -52.5, 0.01);
        EXPECT_TRUE(ShowsLabel(&dialog, QString::number(RGlob.TmpRefBod.z, 'f', 3)))
            << "the jog dialog shows the measured origin Z";
        EXPECT_NEAR(RGlob.RefBodGlob.z, -5.0, 0.01) << "nothing is stored before the jog dialog's OK";
        SaveScreenshot(&dialog, QString("jog_dialog_measured_") + GetParam().jogButton);
        OperatorClick(FindButton(&dialog, GetParam().jogButton));
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_NEAR(RGlob.RefBodGlob.z, GetParam().originZ, 0.01);
    EXPECT_NEAR(RGlob.RefBodGlob.x, 10.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(OkOrCancel, JogSensorTest,
                         testing::Values(SensorOverJogCase{"OK", -52.5}, SensorOverJogCase{"Cancel", -5.0}),
                         [](const testing::TestParamInfo<SensorOverJogCase>& info) {
                             return std::string(info.param.jogButton);
                         });

}  // namespace
}  // namespace mivora::test
