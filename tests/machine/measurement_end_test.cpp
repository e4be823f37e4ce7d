#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "machine/measurement_dialog_model.h"
#include "machine/measurement_state.h"
#include "setup_sim.h"

// However a measurement ends, the machine is handed back where it really stands: the next
// thread (a program above all) starts its moves from that position. A position that cannot
// be read leaves the machine unreferenced.

namespace mivora::test {
namespace {

constexpr int kStopInput = 7;

class MeasurementEndTest : public SetupSimTest {
protected:
    void SetUp() override
    {
        SetupSimTest::SetUp();
        Limity.z = -80.0f;
        IntrEnable = 1 << kStopInput;
        RSens& s = RGlob.PohybSens;
        s.Thick = 10.0;
        s.Tlac = false;
        s.AutoPos = true;
        s.AskAutoPos = false;
        s.UsePos = {true, true, false};
        s.Start = {150.0f, 100.0f, 0.0f};
    }

    void TearDown() override
    {
        SetLinkTiming({});
        SetupSimTest::TearDown();
    }

    void FreshUnit()
    {
        ComClose();
        LinkReady = false;
        server_.reset();
        unit_.reset();
        Connect([](sim::UnitOptions& o) {
            o.sensorSurfaceZ = -42.5;
            o.counterAtPosition = true;
            o.start = {35.0, 42.0, -12.0};
        });
        RStatus.RefStatus = 2;  // a referenced machine
    }

    // The position the measurement handed back is the unit's true one, to a step or two of
    // creep, and every motion state the next thread starts from agrees with it.
    void ExpectHandedBackWhereItStands()
    {
        const sim::Axes truth = unit_->Position();
        const int32_t counts[3] = {CountPos.x, CountPos.y, CountPos.z};
        const double k[3] = {KrNaMm.x, KrNaMm.y, KrNaMm.z};
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(counts[a] / k[a], truth[a], 2.0 / k[a] + 1e-6) << "axis " << a;
        EXPECT_EQ(LastAbs, CountPos);
        EXPECT_EQ(NewAbs, CountPos);
        EXPECT_EQ(OldAbs, CountPos);
        const Osy here = FyzickaPoloha;
        EXPECT_NEAR(here.x, truth[0], 2.0 / k[0] + 1e-4);
        EXPECT_NEAR(here.y, truth[1], 2.0 / k[1] + 1e-4);
        EXPECT_NEAR(here.z, truth[2], 2.0 / k[2] + 1e-4);
    }
};

// Stopped on the drive to the sensor (by a key or the Stop button), stopped while measuring,
// or measured to the end: the machine stands where the unit says, not where the last read
// during the move saw it.
TEST_F(MeasurementEndTest, EveryEndHandsBackThePositionReadAtStandstill)
{
    struct Case {
        const char* name;
        std::function<bool()> when;  // the moment of the stop
        bool key;                    // a stop key, else the Stop button
        int32_t state;
    };
    auto self = this;
    const Case cases[] = {
        {"key on the drive", [self] { return self->unit_->Position()[0] > 60; }, true, kMeaFailed},
        {"Stop button on the drive", [self] { return self->unit_->Position()[0] > 60; }, false, kMeaFailed},
        {"key while measuring", [self] { return self->unit_->Position()[2] < -20; }, true, kMeaFailed},
        {"no stop", nullptr, true, kMeaDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshUnit();
        TSenzorDialog dialog(bridge_);
        dialog.SenzorSelect(1);
        dialog.FormShow();
        auto tick = [&] { dialog.TimerTick(); };
        if (c.when) {
            ASSERT_TRUE(TickUntil(tick, c.when));
            if (c.key) {
                dialog.KeyDown(DialogKey::Esc);
            } else {
                unit_->Press(kStopInput);
                ASSERT_TRUE(TickUntil(tick, [&] { return unit_->State().halted; }));
                unit_->Release(kStopInput);
            }
        }
        ASSERT_TRUE(TickUntil(tick, [&] { return !dialog.Running(); }));
        dialog.TimerTick();
        EXPECT_EQ(MeaState, c.state);
        ExpectHandedBackWhereItStands();
        EXPECT_EQ(int(RStatus.RefStatus), 2);
    }
}

// On a referenced machine the drive to the measuring position is checked against the
// travel like any move: a position outside is never driven to, the measurement fails and
// says why. Only the search on the sensor and the return from it may go beyond.
TEST_F(MeasurementEndTest, TheDriveToTheMeasuringPositionStaysWithinTravel)
{
    struct Case {
        const char* name;
        Osy start;
        int32_t state;
        const char* logged;  // the soft limit's line, or none
    } const cases[] = {
        {"inside", {150.0f, 100.0f, 0.0f}, kMeaDone, nullptr},
        {"beyond X", {Limity.x + 20.0f, 100.0f, 0.0f}, kMeaFailed, "Err:Soft limit X"},
        {"below Y", {150.0f, -15.0f, 0.0f}, kMeaFailed, "Err:Soft limit Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RGlob.PohybSens.Start = c.start;
        FreshUnit();
        TLog::Reset();
        TSenzorDialog dialog(bridge_);
        dialog.SenzorSelect(1);
        dialog.FormShow();
        ASSERT_TRUE(TickUntil([&] { dialog.TimerTick(); }, [&] { return !dialog.Running(); }));
        dialog.TimerTick();
        EXPECT_EQ(MeaState, c.state);
        const sim::Axes at = unit_->Position();
        EXPECT_LE(at[0], Limity.x + 0.01);
        EXPECT_GE(at[1], -0.01);
        if (c.logged) {
            EXPECT_EQ(MeaError, kMeaOutOfTravel);
            EXPECT_EQ(dialog.View().State, "- Chyba: měřicí poloha mimo prostor stroje -");
            EXPECT_EQ(LogLines(c.logged).size(), 1u);
            EXPECT_TRUE(LogLines("Sys:Mea1 found").empty()) << "the tool never went down";
        } else {
            EXPECT_TRUE(SenzorMereniOk);
            EXPECT_TRUE(LogLines("Err:Soft limit").empty());
        }
        ExpectHandedBackWhereItStands();
        EXPECT_EQ(int(RStatus.RefStatus), 2);
    }
}

// The link goes dead during the drive: nothing can tell where the machine stopped, so it
// no longer counts as referenced, and the log says why.
TEST_F(MeasurementEndTest, UnreadablePositionAtTheEndLeavesTheMachineUnreferenced)
{
    FreshUnit();
    TSenzorDialog dialog(bridge_);
    dialog.SenzorSelect(1);
    dialog.FormShow();
    auto tick = [&] { dialog.TimerTick(); };
    ASSERT_TRUE(TickUntil(tick, [&] { return unit_->Position()[0] > 60; }));
    sim::FaultOptions dead;
    dead.silent = true;
    unit_->SetFaults(dead);
    ShortTimeLimits(10);  // every unanswered request costs little
    RefreshLinkSettings();
    LinkTiming quick;
    quick.discardLimit = 5;
    quick.errorPause = 0;
    SetLinkTiming(quick);
    ASSERT_TRUE(TickUntil(tick, [&] { return !dialog.Running(); }));
    dialog.TimerTick();
    EXPECT_EQ(MeaState, kMeaFailed);
    EXPECT_EQ(MeaError, kMeaComm);
    EXPECT_FALSE(SenzorMereniOk);
    EXPECT_NE(int(RStatus.RefStatus), 2);
    EXPECT_EQ(LogLines("Err:Mea1 position unknown").size(), 1u);
    EXPECT_GE(bridge_.Count("RefreshIndicators"), 1u);
}

}  // namespace
}  // namespace mivora::test
