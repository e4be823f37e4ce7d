/*
 * Answers the calls a tool change makes to the window, so a program can run on the simulated
 * machine with no one at the panel. A "VymenaMidStart" call counts a panel, fits that panel's tool
 * and clicks its button; a "ShowSensorDialog" call selects the sensor in sensor_ and starts the
 * measurement. The answers capture the fixture, so sensor_ has to exist while a cycle can still
 * call them.
 */
#include "tool_change_sim.h"

#include "core/event_log.h"
#include "core/machine_state.h"
#include "machine/interruption.h"
#include "support/tool_change_settings.h"

namespace mivora::test {

uint8_t RecordedMessages::ShowMsg(const MsgRequest& r)
{
    std::lock_guard lock(mutex_);
    texts_.push_back(r.Text);
    return kMsgOk;
}

std::vector<std::string> RecordedMessages::Texts()
{
    std::lock_guard lock(mutex_);
    // Copied under the lock, so the caller can walk the list while further messages arrive.
    return texts_;
}

void RecordedMessages::Clear()
{
    std::lock_guard lock(mutex_);
    texts_.clear();
}

void ToolChangeSimTest::SetUp()
{
    CycleSimTest::SetUp();
    UseFixedSensorAndToolPlaces(true);
    RGlob.RefBodGlob = {10.0f, 10.0f, -10.0f};
    FreshUnit();
    messages_ = std::make_shared<RecordedMessages>();
    SetMsgPresenter(messages_);
    sensor_ = std::make_unique<TSenzorDialog>(bridge_);
    // The window shows the sensor dialog, which measures at once.
    bridge_.AnswerTo("ShowSensorDialog", [this](const UiCall& call) {
        sensor_->SenzorSelect(std::stoi(call.Args.at(0)));
        sensor_->FormShow();
        return 0;
    });
}

void ToolChangeSimTest::TearDown()
{
    // The base goes down first, while sensor_ is still there for the answers that dereference it.
    CycleSimTest::TearDown();
    SetMsgPresenter(nullptr);
    sensor_.reset();
}

void ToolChangeSimTest::FreshUnit()
{
    Connect([](sim::UnitOptions& o) { o.start = {60.0, 60.0, -5.0}; });
    TLog::Reset();
    bridge_.Clear();
    panels_ = 0;
}

void ToolChangeSimTest::Operator(std::vector<double> lengths, std::vector<int> choices,
                                 std::function<void(size_t panel)> onPanel)
{
    bridge_.AnswerTo("VymenaMidStart", [this, lengths, choices, onPanel](const UiCall&) {
        const size_t n = panels_++;
        if (n < lengths.size())
            unit_->SetToolLength(lengths[n]);
        // Runs before the click, so the callback sees the state this panel's answer has not yet
        // touched.
        if (onPanel)
            onPanel(n);
        // With choices {4, 2}, panel 0 measures and panel 1 ends the job; an unexpected panel 2
        // also ends it instead of leaving the cycle waiting.
        switch (n < choices.size() ? choices[n] : 2) {
            case 1:
                SbtnContClick();
                break;
            case 2:
                SbtnEndClick();
                break;
            case 4:
                SbtnPevSenzClick();
                break;
            default:
                break;
        }
        return 0;
    });
}

void ToolChangeSimTest::TickSensorUntilIdle()
{
    ASSERT_TRUE(TickUntil([this] { sensor_->TimerTick(); }, [this] { return !sensor_->Running(); }));
}

}  // namespace mivora::test
