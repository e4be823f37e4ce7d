/*
 * Offers to continue an interrupted job from its journal: FindResumeOffer reads it and words the
 * question, LoadedResumeRefusals lists what stands in the way, and StartLoadedResume begins the
 * run, relying on a program being loaded by then. DiscardJournal deletes the journal instead.
 */
#include "machine/resume_offer.h"

#include <filesystem>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "machine/cycle_control.h"
#include "machine/resume_plan.h"
#include "nc/program_store.h"

namespace mivora {

ResumeOffer FindResumeOffer()
{
    ResumeOffer offer;
    if (RGlob.ProgramDir.empty())
        return offer;
    switch (ReadJournal(JournalPath(RGlob.ProgramDir), offer.Journal)) {
        case JournalRead::Missing:
            return offer;
        case JournalRead::Torn:
            offer.Damaged = true;
            TLog::Sys("Err:Job journal damaged or unreadable, not offered");
            return offer;
        case JournalRead::Ok:
            break;
    }
    const JobState& j = offer.Journal;
    offer.Available = true;
    // Only the file name is shown, and the cause only when there is one: jobs/a.nc at record 120
    // with tool 3 begins "Program a.nc se zastavil na záznamu 120, nástroj T3".
    offer.Question = "Program " + std::filesystem::path(j.Program).filename().string() + " se zastavil na záznamu " +
                     std::to_string(j.RecordSent) + ", nástroj T" + std::to_string(j.Tool) + ", " + j.Updated +
                     (j.Cause.empty() ? "" : " (" + j.Cause + ")") + ".\r\n\r\nNavázat na přerušenou práci?";
    return offer;
}

std::vector<std::string> LoadedResumeRefusals(const JobState& journal)
{
    std::vector<std::string> refusals = ResumeRefusals(journal, RStatus.RefStatus == 2, RGlob.IpIdKpx);
    const std::shared_ptr<const NcProgram> loaded = LoadedProgram();
    // A null program is caught here, so the else branch can read it. There the hash counts only
    // for an adapted program; otherwise equal Keys are enough.
    if (RStatus.DataStatus != 2 || !loaded || loaded->FileName != journal.Program)
        refusals.push_back("Program " + journal.Program + " není načten.");
    else if (loaded->Adapted.Keys != journal.Adaptation ||
             (loaded->Adapted.Adapted() && loaded->Adapted.Hash != journal.AdaptedHash))
        // The records of another adaptation (or of none) are not those that ran.
        refusals.push_back("Program " + journal.Program + " je načten jinak přizpůsobený, než s jakým běžel.");
    return refusals;
}

bool StartLoadedResume(UiBridge& bridge, const JobState& journal, std::size_t back)
{
    const std::shared_ptr<const NcProgram> loaded = LoadedProgram();
    // Shares ownership of the whole NcProgram while pointing at its GcodeData, so the records stay
    // alive as long as this pointer is held, without a copy.
    std::shared_ptr<const TGcodeData> program(loaded, &loaded->GcodeData);
    const std::size_t from = ResumeRecord(*program, journal.RecordDone, back);
    return StartResume(bridge, program, journal, from);
}

void DiscardJournal()
{
    std::error_code ec;
    // Given an error code, the call does not throw when the delete fails, and a missing file is no
    // error.
    std::filesystem::remove(JournalPath(RGlob.ProgramDir), ec);
    TLog::Sys("Usr:Job journal discarded");
}

}  // namespace mivora
