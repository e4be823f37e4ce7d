// The cycle's side of the job journal: what it records after each record.
#include <chrono>

#include "core/machine_state.h"
#include "machine/cycle.h"

namespace mivora {
namespace {

// Motion sent to the unit may still wait in its queue: of the records sent last, this many
// are not counted as done (more than the unit's queue and a packet can hold). A standstill
// (a corner, a rapid, a tool change) confirms every record before the one that waited for it.
constexpr std::size_t kUnconfirmedRecords = 64;
constexpr auto kJournalEvery = std::chrono::milliseconds(200);

}  // namespace

void TCycleTh::Zapis(std::size_t i, bool now)
{
    if (!TH_Journal)
        return;
    const auto t = std::chrono::steady_clock::now();
    if (IsGiven(Radek.F))
        TH_Job.Feed = Radek.F;
    if (TH_Stani != TH_JournalStandstills && i > TH_Job.RecordDone)
        TH_Job.RecordDone = i;
    TH_JournalStandstills = TH_Stani;
    if (!now && t - TH_JournalWrittenAt < kJournalEvery)
        return;
    TH_JournalWrittenAt = t;
    if (i + 1 > kUnconfirmedRecords && i + 1 - kUnconfirmedRecords > TH_Job.RecordDone)
        TH_Job.RecordDone = i + 1 - kUnconfirmedRecords;
    TH_Job.RecordSent = i + 1;
    TH_Job.Origin = TH_RefBodGlob;
    TH_Job.Plane = TH_Aplane + 16;
    TH_Job.Spindle = static_cast<int32_t>(outputs.TH_OrigOtacky);
    TH_Job.SpindleDir = outputs.TH_Vreteno.LastDir;
    TH_Job.Coolant = RStatus.CoolantActive;
    TH_Job.AirBlow = RStatus.AirBlowActive;
    TH_Job.Laser = RStatus.LaserActive;
    TH_Job.Position = TH_Run.FyzickaPoloha;
    TH_Journal->Update(TH_Job);
}

}  // namespace mivora
