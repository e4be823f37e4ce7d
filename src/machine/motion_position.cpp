/*
 * Reads the position counter and turns the reading into the job's position. An attempt that gets a
 * reading passes it to SetPosition, which updates the job's motion state and the window's live
 * position together. A retry loop surrounds the attempts; the public reads return nothing, so the
 * outcome is found in CommFailure. The motion state and the work origin are held by reference and
 * must outlive this object.
 */
#include "machine/motion_position.h"

#include <utility>

#include "core/machine_state.h"
#include "link/commands.h"
#include "machine/clock.h"
#include "machine/motion_math.h"

namespace mivora {

MotionPosition::MotionPosition(std::shared_ptr<const MotionSettings> settings, MotionState& state,
                               const Osy& workOrigin)
    : settings_(std::move(settings)), state_(state), workOrigin_(workOrigin)
{
}

OsyInt MotionPosition::MmNaKroky(const Osy& mm) const
{
    return mivora::MmNaKroky(mm, settings_->KrNaMm, settings_->KompenzaceZkoseniXY);
}

Osy MotionPosition::KrokyNaMm(const OsyInt& steps) const
{
    return CountsToMm(steps, settings_->KrNaMm, settings_->KompenzaceZkoseniXY);
}

OsyInt MotionPosition::ProgramNaKroky(const Osy& program) const
{
    return mivora::ProgramNaKroky(program, workOrigin_, settings_->KrNaMm, settings_->KompenzaceZkoseniXY);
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
        // While waiting for standstill a missing reply is a failure too, as there is no reading to
        // compare.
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
    // With ErrAtempts = 2 there are three attempts and two pauses. Each attempt clears CommFailure
    // first, so afterwards the flag tells how the last one ended.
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
