#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "core/event.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "machine/interruption.h"
#include "machine/measurement_state.h"
#include "tool_change_sim.h"

// While a tool change waits for a measurement, only one thread moves the machine and the
// operator's answers belong to what the panel asks at that moment.

namespace mivora::test {
namespace {

class ToolChangeSensorTest : public ToolChangeSimTest {
protected:
    void SetUp() override
    {
        ToolChangeSimTest::SetUp();
        RGlob.PevnySens.AutoMea = false;  // the operator measures with the panel's button
    }
};

// A panel answer given while the measurement runs is not kept for the panel that follows:
// that panel waits for an answer of its own.
TEST_F(ToolChangeSensorTest, PanelAnswersGivenWhileMeasuringAreDropped)
{
    struct Case {
        const char* name;
        void (*click)();
    } const cases[] = {
        {"continue", SbtnContClick},
        {"measure", SbtnPevSenzClick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshUnit();
        bridge_.AnswerTo("ShowSensorDialog", [this, &c](const UiCall& call) {
            sensor_->SenzorSelect(std::stoi(call.Args.at(0)));
            sensor_->FormShow();
            c.click();  // the button still under the operator's finger
            return 0;
        });
        std::atomic<bool> answerWaiting{false};
        Operator({0.0}, {4, 2}, [&](size_t panel) {
            if (panel == 1)
                answerWaiting = IntrDecisionEvent.IsSet();
        });
        Run(Program({T(1), G0(5, 5, 2)}));
        EXPECT_FALSE(answerWaiting);
        EXPECT_EQ(panels_, 2u);
        EXPECT_EQ(bridge_.Count("ShowSensorDialog"), 1u);
        EXPECT_EQ(LogLines("Usr:End/park").size(), 1u);  // the answer to the second panel
    }
}

// "Opakovat" in the sensor dialog during a tool change: the cycle measures again, as with the
// panel's button; no second machine thread runs beside the waiting cycle, and the job goes on.
TEST_F(ToolChangeSensorTest, RepeatInTheSensorDialogMeasuresAgainThroughTheCycle)
{
    std::atomic<int> repeatEnabledWhileWaiting{-1};
    Operator({0.0}, {4, kNoAnswer, 1}, [&](size_t panel) {
        if (panel != 1)
            return;
        TickSensorUntilIdle();
        sensor_->TimerTick();
        repeatEnabledWhileWaiting = sensor_->View().RepeatEnabled;
        sensor_->SbtnRepeatClick();
    });
    Run(Program({T(1), G0(5, 5, 2)}));
    EXPECT_EQ(repeatEnabledWhileWaiting, 1);
    EXPECT_EQ(LogLines("Usr:Repeat (btn)").size(), 1u);
    EXPECT_EQ(bridge_.Count("ShowSensorDialog"), 2u);  // the cycle asked for both measurements
    EXPECT_EQ(LogLines("Sys:Mea2 OK").size(), 4u);     // each with its result and its end
    EXPECT_EQ(panels_, 3u);
    EXPECT_TRUE(LogLines("Err:Com busy").empty());
    EXPECT_TRUE(LogLines("Err:Cycle ended by communication failure").empty());
    ExpectAt({15.0f, 15.0f, -8.0f});
}

// While the measurement runs its dialog offers neither "Opakovat" nor "OK"; once the
// program goes on after the change, "Opakovat" starts nothing beside it.
TEST_F(ToolChangeSensorTest, NoMeasurementBesideARunningProgram)
{
    RGlob.PevnySens.AutoMea = true;
    std::atomic<bool> repeatWhileMeasuring{true};
    bridge_.AnswerTo("ShowSensorDialog", [this, &repeatWhileMeasuring](const UiCall& call) {
        sensor_->SenzorSelect(std::stoi(call.Args.at(0)));
        sensor_->FormShow();
        sensor_->TimerTick();
        repeatWhileMeasuring = sensor_->View().RepeatEnabled || sensor_->View().OkEnabled;
        return 0;
    });
    // The program's first move after the change: the measurement has ended, the program runs.
    std::atomic<bool> repeatWhileRunning{true};
    bridge_.AnswerTo("ShowDwell", [this, &repeatWhileRunning](const UiCall&) {
        TickSensorUntilIdle();
        sensor_->TimerTick();
        repeatWhileRunning = sensor_->View().RepeatEnabled;
        sensor_->SbtnRepeatClick();
        return 0;
    });
    Operator({0.0}, {1});
    Run(Program({T(1), G0(5, 5, 2), Dwell(0.1), G0(6, 5, 2)}));
    EXPECT_FALSE(repeatWhileMeasuring);
    EXPECT_FALSE(repeatWhileRunning);
    EXPECT_EQ(LogLines("Dbg:Threads.Senzor create").size(), 1u);
    ExpectAt({16.0f, 15.0f, -8.0f});
}

}  // namespace
}  // namespace mivora::test
