#pragma once
// The main window's input polling (IntTimer): the interrupt inputs behind the
// interruption indicator, the reload of a changed NC file and the Start button input.
// Runs on the window thread; the window only acts on what a tick returns.
#include <cstdint>

namespace mivora {

struct InputPollStep {
    bool reloadFile = false;         // the NC file changed on disk: show the load dialog
    bool refreshIndicators = false;  // IntrStatus changed
    bool startCycle = false;         // the Start input was pressed and released
    bool unanswered = false;         // the read got no good reply in all its attempts
};

class TInputPoll {
public:
    InputPollStep Tick();
    // True between a press of the Start input and its release.
    bool WaitingForRelease() const { return waitRelease_; }

private:
    bool waitRelease_ = false;
};

// IntrStatus from the 16 inputs: 0 when an enabled input stands at its polarity level.
uint8_t IntrStatusOf(uint16_t inputs, uint16_t enable, uint16_t polarity);

}  // namespace mivora
