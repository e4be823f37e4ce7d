#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "machine/machine_supervisor.h"
#include "machine/motion_layer.h"

namespace mivora {

// The spindle switched from the jog dialog: one VretenoSpeed on a thread of its own, so
// the dialog stays responsive through the dwell. It works on copies of the spindle, the
// output byte, the addresses and the interrupt words, and writes the spindle record and
// the output byte back when it ends.
class TVretenoTH : public MotionLayer {
public:
    // dir 3 starts the spindle clockwise, 5 stops it; `dwell` waits its start or stop dwell.
    TVretenoTH(UiBridge& bridge, uint8_t dir, bool dwell);
    void Execute();

    uint8_t TH_RunDir;
    bool TH_RunDwell;
};

// Owns the one spindle thread of the jog dialog.
class SpindleRunner {
public:
    SpindleRunner() = default;
    ~SpindleRunner() { Join(); }
    SpindleRunner(const SpindleRunner&) = delete;
    SpindleRunner& operator=(const SpindleRunner&) = delete;

    // Creates the thread (window thread); a previous one is waited for first.
    void Start(UiBridge& bridge, uint8_t dir, bool dwell);
    bool Running() const { return running_; }
    void Join();

private:
    // The machine for a switch-off that waits while another job stops.
    static MachineLease AwaitMachine();
    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace mivora
