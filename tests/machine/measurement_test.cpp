#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/conversions.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "link/serial_port.h"
#include "machine/jog_dialog_model.h"
#include "machine/machine_supervisor.h"
#include "machine/measurement_dialog_model.h"
#include "machine/measurement_state.h"
#include "setup_sim.h"

namespace mivora::test {
namespace {

class MeasurementTest : public SetupSimTest {
protected:
    void SetUp() override
    {
        SetupSimTest::SetUp();
        Limity.z = -80.0f;  // room below the sensor for a 10 mm thick one
        RGlob.PohybSens.Thick = 10.0;
        RGlob.PohybSens.Tlac = false;
        RGlob.PohybSens.AutoPos = false;
    }

    void ConnectWithSensorAt(double surfaceZ)
    {
        Connect([&](sim::UnitOptions& o) {
            o.sensorSurfaceZ = surfaceZ;
            o.counterAtPosition = true;
            o.start = {35.0, 42.0, -12.0};
        });
    }

    // Shows the dialog for the sensor and ticks it until the measurement thread ended.
    void Measure(TSenzorDialog& dialog, int type)
    {
        dialog.SenzorSelect(type);
        dialog.FormShow();
        ASSERT_TRUE(TickUntil([&] { dialog.TimerTick(); }, [&] { return !dialog.Running(); }));
        dialog.TimerTick();
    }

    size_t Vectors() const
    {
        size_t n = 0;
        for (const std::string& c : Executed())
            if (c.size() > 1 && c[1] == 'L' && c != "0L0")
                ++n;
        return n;
    }
};

TEST_F(MeasurementTest, StuckContactFailsWithoutMotion)
{
    ConnectWithSensorAt(-42.5);
    unit_->Press(sim::kSensorContactInput);
    TSenzorDialog dialog(bridge_);
    Measure(dialog, 1);

    EXPECT_EQ(MeaState, kMeaFailed);
    EXPECT_EQ(MeaError, kMeaStuck);
    EXPECT_EQ(dialog.View().State, "- Chyba: senzor nepřipojen/stisknut -");
    EXPECT_EQ(dialog.View().StateColour, kArgbRed);
    EXPECT_EQ(LogLines("Err:Sens1 stuck or not connected").size(), 1u);
    EXPECT_EQ(LogLines("Err:Mea1 FAILED").size(), 1u);
    EXPECT_FALSE(SenzorMereniOk);
    EXPECT_EQ(Vectors(), 0u);
    EXPECT_NEAR(unit_->Position()[2], -12.0, 1e-9);
}

// The tool goes down onto the sensor, back up until the contact opens at -42.5 and
// returns to where it started; the result is that height less the sensor's 10 mm.
TEST_F(MeasurementTest, ResultIsTheOpeningHeightLessTheSensor)
{
    ConnectWithSensorAt(-42.5);
    TSenzorDialog dialog(bridge_);
    Measure(dialog, 1);

    EXPECT_EQ(MeaState, kMeaDone);
    EXPECT_EQ(MeaError, kMeaNoError);
    EXPECT_TRUE(SenzorMereniOk);
    EXPECT_NEAR(SenzorMeaResult.Load().z, -52.5, 0.006);
    EXPECT_EQ(dialog.View().State, "- OK, měření dokončeno -");
    EXPECT_EQ(dialog.View().NewRefPt, TrimBlanks(FormatCoord3(SenzorMeaResult.Load().z)));
    EXPECT_EQ(dialog.View().Desc, "Měření pohyblivým senzorem");
    EXPECT_EQ(LogLines("Sys:Mea1 OK").size(), 2u);    // with the result, then the end
    EXPECT_NEAR(unit_->Position()[2], -12.0, 0.006);  // back at the measuring start height
    EXPECT_TRUE(dialog.View().OkEnabled);
}

// Confirmed from the jog dialog the result becomes the Z origin being edited; an
// interrupted measurement changes nothing.
TEST_F(MeasurementTest, OkTakesTheResultOnlyAfterSuccess)
{
    ConnectWithSensorAt(-42.5);
    TJogDialog jog(bridge_);
    jog.FormShow();
    RGlob.PohybSens.Use = true;
    ASSERT_TRUE(jog.SbtnSenzorClick());
    TSenzorDialog dialog(bridge_);
    Measure(dialog, 1);
    EXPECT_TRUE(dialog.OpenedFromJog());
    dialog.SbtnOkClick();
    jog.SensorDialogClosed();
    EXPECT_NEAR(RGlob.TmpRefBod.z, -52.5, 0.006);
    EXPECT_EQ(jog.View().RefPt[2], FormatCoord3(RGlob.TmpRefBod.z));
    EXPECT_FALSE(dialog.View().Open);

    // Stopped on its way down: OK leaves the origin alone.
    RGlob.TmpRefBod.z = -1.0f;
    dialog.SenzorSelect(1);
    dialog.FormShow();
    ASSERT_TRUE(TickUntil([&] { dialog.TimerTick(); }, [] { return MeaState == kMeaMeasuring; }));
    Supervisor().SetMoving(true);
    dialog.KeyDown(DialogKey::Esc);
    ASSERT_TRUE(TickUntil([&] { dialog.TimerTick(); }, [&] { return !dialog.Running(); }));
    dialog.TimerTick();
    EXPECT_EQ(MeaState, kMeaFailed);
    EXPECT_FALSE(SenzorMereniOk);
    dialog.SbtnOkClick();
    EXPECT_EQ(RGlob.TmpRefBod.z, -1.0f);
    jog.SbtnCancelClick();
}

TEST_F(MeasurementTest, AsksBeforeDrivingToTheMeasuringPosition)
{
    RGlob.PohybSens.AutoPos = true;
    RGlob.PohybSens.AskAutoPos = true;
    RGlob.PohybSens.UsePos = {true, true, false};
    RGlob.PohybSens.Start = {100.0f, 20.0f, 0.0f};
    ConnectWithSensorAt(-42.5);
    TSenzorDialog dialog(bridge_);

    SetHeadlessMsgAnswer(kMsgCancel);  // "no": measure where the machine stands
    Measure(dialog, 1);
    EXPECT_EQ(LogLines("Sys:MsgDialog Open").size(), 1u);
    EXPECT_NEAR(unit_->Position()[0], 35.0, 1e-9);
    EXPECT_TRUE(SenzorMereniOk);

    SetHeadlessMsgAnswer(kMsgOk);
    dialog.SbtnRepeatClick();
    ASSERT_TRUE(TickUntil([&] { dialog.TimerTick(); }, [&] { return !dialog.Running(); }));
    EXPECT_NEAR(unit_->Position()[0], 100.0, 0.006);
    EXPECT_NEAR(unit_->Position()[1], 20.0, 0.006);
    EXPECT_TRUE(SenzorMereniOk);
}

// The drive to the measuring position is stopped half-way: by a short press of the Stop
// button, or by a stop key in the dialog. It ends with its error where it stopped; the tool
// never goes down away from the sensor, and "OK" takes nothing over.
TEST_F(MeasurementTest, StoppedDriveToTheMeasuringPositionFails)
{
    constexpr int kStopInput = 7;
    IntrEnable = 1 << kStopInput;
    RGlob.PohybSens.AutoPos = true;
    RGlob.PohybSens.AskAutoPos = false;
    RGlob.PohybSens.UsePos = {true, true, false};
    RGlob.PohybSens.Start = {150.0f, 100.0f, 0.0f};
    struct Case {
        const char* name;
        bool key;
        int32_t error;
        const char* text;
    } const cases[] = {
        {"Stop button", false, kMeaMoveStopped, "- Zastaveno: In7 (Intr7) -"},
        {"Esc", true, kMeaUserStop, "- Zastaveno uživatelem -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh unit for each case.
        ComClose();
        LinkReady = false;
        server_.reset();
        unit_.reset();
        ConnectWithSensorAt(-42.5);
        RGlob.TmpRefBod.z = -1.0f;
        TSenzorDialog dialog(bridge_);
        dialog.SenzorSelect(1);
        dialog.FormShow();
        auto tick = [&] { dialog.TimerTick(); };
        ASSERT_TRUE(TickUntil(tick, [&] { return unit_->Position()[0] > 60; }));
        if (c.key) {
            dialog.KeyDown(DialogKey::Esc);
        } else {
            unit_->Press(kStopInput);
            ASSERT_TRUE(TickUntil(tick, [&] { return unit_->State().halted; }));
            unit_->Release(kStopInput);
        }
        ASSERT_TRUE(TickUntil(tick, [&] { return !dialog.Running(); }));
        dialog.TimerTick();
        EXPECT_EQ(MeaState, kMeaFailed);
        EXPECT_EQ(MeaError, c.error);
        EXPECT_EQ(dialog.View().State, c.text);
        EXPECT_FALSE(SenzorMereniOk);
        EXPECT_LT(unit_->Position()[0], 140.0);
        for (const std::string& v : Executed())  // the tool never went down
            EXPECT_FALSE(v[1] == 'L' && std::count(v.begin(), v.end(), ',') == 2) << v;
        dialog.SbtnOkClick();
        EXPECT_EQ(RGlob.TmpRefBod.z, -1.0f);
    }
}

// The start button is hold-to-run: let go, it stops the approach and is waited for again.
// Pressed again and held, the approach runs to its bottom without meeting the sensor:
// that is "not reached", whatever stopped the approach before.
TEST_F(MeasurementTest, ApproachWithoutContactAfterAReleasedButtonFails)
{
    RGlob.PohybSens.Tlac = true;
    ConnectWithSensorAt(-75.0);  // below the end of the approach (-80 + 10)
    TSenzorDialog dialog(bridge_);
    dialog.SenzorSelect(1);
    dialog.FormShow();
    auto tick = [&] { dialog.TimerTick(); };
    ASSERT_TRUE(TickUntil(tick, [] { return MeaState == kMeaWaitButton; }));
    unit_->Press(sim::kSensorButtonInput);
    ASSERT_TRUE(TickUntil(tick, [&] { return unit_->Position()[2] < -20; }));
    unit_->Release(sim::kSensorButtonInput);
    ASSERT_TRUE(TickUntil(tick, [] { return MeaState == kMeaWaitButton; }));
    unit_->Press(sim::kSensorButtonInput);
    const bool ended = TickUntil(
        tick, [&] { return !dialog.Running(); }, std::chrono::seconds(10));
    if (!ended) {
        dialog.SbtnCancelClick();
        ASSERT_TRUE(TickUntil(tick, [&] { return !dialog.Running(); }));
    }
    EXPECT_TRUE(ended);
    dialog.TimerTick();
    EXPECT_EQ(MeaError, kMeaNotReached);
    EXPECT_EQ(dialog.View().State, "- Chyba: nedojeto k senzoru -");
    EXPECT_EQ(LogLines("Sys:Mea1 start wbtn").size(), 2u);
    EXPECT_NEAR(unit_->Position()[2], -12.0, 0.006);  // back at the start height
}

// A stop pressed after the reading, before the tool goes back up, still stops it.
TEST_F(MeasurementTest, StopBeforeTheReturnStopsIt)
{
    ConnectWithSensorAt(-42.5);
    TSenzorDialog dialog(bridge_);
    dialog.SenzorSelect(1);
    dialog.FormShow();
    auto tick = [&] { dialog.TimerTick(); };
    ASSERT_TRUE(TickUntil(tick, [] { return !LogLines("Sys:Mea1 OK (").empty(); }));
    PostStop();
    ASSERT_TRUE(TickUntil(tick, [&] { return !dialog.Running(); }));
    EXPECT_EQ(unit_->ExecutedCount("0H"), 1u);
    EXPECT_LT(unit_->Position()[2], -40.0);  // stayed at the sensor
    EXPECT_NEAR(SenzorMeaResult.Load().z, -52.5, 0.006);
}

TEST(MeasurementTexts, StopCausesNameTheInput)
{
    IndexedArray<std::string, 0, 15> names;
    names[3] = "Kryt";
    names[7] = "STOP";
    struct Case {
        StopCause cause;
        std::string text;
    };
    const Case cases[] = {
        {{true, false, 0x0008, false, 7, &names}, "- Zastaveno uživatelem -"},
        {{false, true, 0, false, 7, &names}, "- Zastaveno uživatelem -"},
        {{false, false, 0x0080, true, 7, &names}, "- Zastaveno uživatelem -"},
        {{false, false, 0x0008, true, 7, &names}, "- Zastaveno: In3 (Kryt) -"},
        {{false, false, 0x0088, false, 7, &names}, "- Zastaveno: In7 (STOP) -"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeaStateText(kMeaFailed, kMeaUserStop, c.cause).text, c.text);
        EXPECT_EQ(MeaStateText(kMeaFailed, kMeaMoveStopped, c.cause).text, c.text);
    }
    EXPECT_EQ(MeaStateText(kMeaMeasuring, 0, {}).text, " - měřím -");
    EXPECT_EQ(MeaStateText(kMeaFailed, kMeaComm, {}).text, "- Chyba:komunikace -");
}

}  // namespace
}  // namespace mivora::test
