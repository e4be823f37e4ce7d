// The sensor dialog through its widgets against the simulated unit.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "core/machine_state.h"
#include "gui_test_util.h"
#include "machine/measurement_state.h"
#include "machine_dialog_fixture.h"
#include "ui/machine/sensor_dialog.h"

namespace mivora::test {
namespace {

class SensorDialogTest : public MachineDialogUiTest {
protected:
    // The unit's surface at -42.5 and the sensor thickness of 10 together give the origin of -52.5
    // that the measuring test expects. Connect comes last, when the settings are in place.
    void SetUp() override
    {
        MachineDialogUiTest::SetUp();
        Limity.z = -80.0f;
        RGlob.PohybSens.Thick = 10.0;
        RGlob.PohybSens.Tlac = false;
        RGlob.PohybSens.AutoPos = false;
        RGlob.AutoClose = false;
        Connect([](sim::UnitOptions& o) {
            o.sensorSurfaceZ = -42.5;
            o.counterAtPosition = true;
            o.start = {35.0, 42.0, -12.0};
        });
    }
    // Compares the whole text and does not ask whether the label is visible.
    static bool HasLabel(QWidget& dialog, const QString& text)
    {
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text() == text)
                return true;
        return false;
    }
};

TEST_F(SensorDialogTest, MeasuresShowsTheNewOriginAndOkTakesIt)
{
    ui::SensorDialog dialog(nullptr);
    // The spy is attached before the start, so that no closing signal can be missed.
    QSignalSpy closed(&dialog, &ui::SensorDialog::Closed);
    dialog.Start(1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(HasLabel(dialog, QString::fromUtf8("Měření pohyblivým senzorem")));
    // Start returns while the measurement is still running, so the test has to wait for its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Model().Running(); }, 20000));
    QTest::qWait(30);
    // The opening height less the sensor, as the dialog shows it.
    const QString shown = QString::fromStdString(dialog.Model().View().NewRefPt);
    // The label is held against the model's own string, which checks the display; the next line
    // checks the value itself.
    EXPECT_TRUE(HasLabel(dialog, shown));
    EXPECT_NEAR(shown.toDouble(), -52.5, 0.01);
    SaveScreenshot(&dialog, "sensor_dialog_measured");
    QPushButton* ok = FindButton(&dialog, "OK");
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_NEAR(RGlob.TmpRefBod.z, -52.5, 0.01);
}

TEST_F(SensorDialogTest, SpaceStopsTheApproachAndNothingCanBeConfirmed)
{
    ui::SensorDialog dialog(nullptr);
    dialog.Start(1);
    // The unit starts at -12 and the surface lies at -42.5, so below -20 the approach is under way
    // and still has over 20 to go. Space therefore stops a movement, not a finished measurement.
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit_->Position()[2] < -20.0; }, 20000));
    QTest::keyClick(&dialog, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Model().Running(); }, 20000));
    QTest::qWait(30);
    SaveScreenshot(&dialog, "sensor_dialog_stopped");
    EXPECT_FALSE(SenzorMereniOk);
    // Compared exactly and not within a tolerance, because the Return key must leave the origin
    // untouched.
    const double before = RGlob.TmpRefBod.z;
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(RGlob.TmpRefBod.z, before);
}

}  // namespace
}  // namespace mivora::test
