/*
 * Chooses a start position, preferring the given point, then the journal, then the park position,
 * and sets the machine model's position from it.
 */
#include "cli/estimate_start.h"

#include "core/machine_state.h"
#include "machine/job_journal.h"
#include "machine/motion_math.h"

namespace mivora::cli {

EstimateStart ChooseEstimateStart(const std::optional<Osy>& from)
{
    if (from)
        return {*from, "--from"};
    JobState job;
    // Any result other than Ok falls through to the park position.
    if (ReadJournal(JournalPath(RGlob.ProgramDir), job) == JournalRead::Ok)
        return {job.Position, "journal"};
    return {RGlob.Vymena.Parkovani, "park"};
}

void PlaceMachineAt(const Osy& position)
{
    CountPos = MmNaKroky(position, KrNaMm, RGlob.KompenzaceZkoseniXY);
    FyzickaPoloha = position;
    LiveFyzickaPoloha.Store(position);
}

}  // namespace mivora::cli
