#pragma once
// The fixture of the tool-change tests on the simulated machine: the fixed sensor and the
// tool places in use, the sensor dialog that the window shows for the cycle, the messages
// the operator is shown, and an operator who answers each tool-change panel.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/message_port.h"
#include "cycle_sim.h"
#include "machine/measurement_dialog_model.h"

namespace mivora::test {

// Every message, answered OK.
struct RecordedMessages : MsgPresenter {
    uint8_t ShowMsg(const MsgRequest& r) override;
    void ShowPlain(const std::string&) override {}
    std::vector<std::string> Texts();
    void Clear();

private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
};

class ToolChangeSimTest : public CycleSimTest {
protected:
    // Panel answers: 1 continue, 2 end, 4 measure, kNoAnswer none (the test answers).
    static constexpr int kNoAnswer = 0;

    void SetUp() override;
    void TearDown() override;

    // A fresh unit with the machine at (60, 60, -5), the log and the calls forgotten.
    void FreshUnit();
    // Each panel: the tool in the spindle from then on (`lengths`, by panel), what else the
    // operator does there (`onPanel` with the panel's number from 0), then the answer
    // (`choices`; past its end: end the job).
    void Operator(std::vector<double> lengths, std::vector<int> choices,
                  std::function<void(size_t panel)> onPanel = {});
    // Ticks the sensor dialog until its measurement thread has ended.
    void TickSensorUntilIdle();

    std::shared_ptr<RecordedMessages> messages_;
    std::unique_ptr<TSenzorDialog> sensor_;
    std::atomic<size_t> panels_{0};
};

}  // namespace mivora::test
