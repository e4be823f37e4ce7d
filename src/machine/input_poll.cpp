#include "machine/input_poll.h"
#include "machine/machine_supervisor.h"

#include <optional>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "machine/unit_reads.h"
#include "nc/program_store.h"

namespace mivora {
namespace {

bool InputAtPolarity(uint16_t inputs, int n)
{
    if (n < 0 || n > 15)
        return false;
    return ((inputs >> n) & 1u) == ((IntrPolarita >> n) & 1u);
}

bool FileChanged()
{
    return RGlob.AutoReloadData && !GcodeFileName.empty() && FileAge(GcodeFileName) != GcodeFileAge;
}

}  // namespace

uint8_t IntrStatusOf(uint16_t inputs, uint16_t enable, uint16_t polarity)
{
    // An enabled input whose level equals its polarity bit is active.
    const uint16_t active = static_cast<uint16_t>(~(inputs ^ polarity)) & enable;
    return active ? 0 : 2;
}

InputPollStep TInputPoll::Tick()
{
    InputPollStep step;
    if (RStatus.KpxStatus != 2) {
        RStatus.IntrStatus = 0;
        RStatus.IntrStatusShown = 0;
        waitRelease_ = false;
        return step;
    }
    if (!waitRelease_ && FileChanged()) {
        TLog::Sys("Sys:File changed, reloading");
        step.reloadFile = true;
        return step;
    }
    // The job that holds the machine holds the link too.
    if (Supervisor().Busy())
        return step;

    const std::optional<uint16_t> read = ReadInputs(CntAdr);
    if (!read) {
        // Nothing is known of the inputs: no press, and a held Start ends its wait
        // without a start.
        waitRelease_ = false;
        step.unanswered = CommFailure;
        return step;
    }
    const uint16_t inputs = *read;
    const uint8_t status = IntrStatusOf(inputs, IntrEnable, IntrPolarita);
    // A tool change sets the byte to 1 behind the poll's back: that too must be redrawn.
    const bool changed = status != RStatus.IntrStatus || status != RStatus.IntrStatusShown;
    RStatus.IntrStatus = status;
    if (changed) {
        step.refreshIndicators = true;
        RStatus.IntrStatusShown = status;
    }

    if (!RGlob.InputStart)
        return step;
    const bool pressed = InputAtPolarity(inputs, RGlob.InStartNum);
    if (pressed)
        waitRelease_ = true;
    else if (waitRelease_) {
        waitRelease_ = false;
        step.startCycle = true;
    }
    return step;
}

}  // namespace mivora
