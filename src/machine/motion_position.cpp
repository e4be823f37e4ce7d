#include "machine/motion_position.h"

#include <utility>

#include "core/machine_state.h"
#include "link/commands.h"
#include "machine/clock.h"

namespace mivora {

MotionPosition::MotionPosition(std::shared_ptr<const MotionSettings> settings, MotionState& state)
    : settings_(std::move(settings)), state_(state)
{
}

void MotionPosition::SetPosition(const OsyInt& counts)
{
    state_.CountPos = counts;
    state_.FyzickaPoloha = CountsToMm(counts, settings_->KrNaMm, settings_->KompenzaceZkoseniXY);
    LiveFyzickaPoloha.Store(state_.FyzickaPoloha);
}

bool MotionPosition::CtiPolohuPokus(bool untilStill)
{
    CommFailure = false;
    OsyInt previous{};
    for (;;) {
        OsyInt counts;
        PositionRead read = ReadCounter(settings_->CntAdr, counts);
        if (read == PositionRead::kNoReply && !untilStill)
            return true;  // nothing came: the shown position stays
        if (read != PositionRead::kRead) {
            CommFailure = true;
            return false;
        }
        if (!untilStill || counts == previous) {
            SetPosition(counts);
            return true;
        }
        previous = counts;
    }
}

void MotionPosition::CtiPolohuOpakovane(bool untilStill)
{
    for (int attempt = 0; attempt <= settings_->ErrAtempts; ++attempt) {
        if (attempt > 0)
            SleepMs(settings_->ErrSleep);
        if (CtiPolohuPokus(untilStill))
            return;
    }
}

void MotionPosition::CtiPolohu()
{
    CtiPolohuOpakovane(true);
}
void MotionPosition::CtiPolohuJednou()
{
    CtiPolohuOpakovane(false);
}

}  // namespace mivora
