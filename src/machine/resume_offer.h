#pragma once
// What every front end offers when a job stopped without ending: the journal found at start-up
// or from the menu, the operator's question, the checks on the loaded program, and the start of
// the resume. The window and the command line ask and load; the rules live here.
//
// The front end's flow:
//   1. FindResumeOffer(): when Available, ask Question (a serious question); a damaged journal
//      is never offered (Damaged, logged).
//   2. Load Journal.Program as any program is loaded (the load dialog).
//   3. LoadedResumeRefusals(): when not empty, tell the operator (one message, the lines
//      joined) and stop.
//   4. StartLoadedResume(bridge, journal, back): the cycle starts from `back` records before
//      the stop, with the journal's origin and tool (its change and measurement included).
//   Declining keeps the journal, so the offer comes again; DiscardJournal() drops it.
#include <cstddef>
#include <string>
#include <vector>

#include "machine/job_journal.h"

namespace mivora {

class UiBridge;

struct ResumeOffer {
    bool Available = false;
    bool Damaged = false;
    JobState Journal;
    std::string Question;
};

ResumeOffer FindResumeOffer();

// Why the loaded program cannot resume the journal's job (empty: it can).
std::vector<std::string> LoadedResumeRefusals(const JobState& journal);

// Starts the resume on the loaded program; false when the start checks refused it.
bool StartLoadedResume(UiBridge& bridge, const JobState& journal, std::size_t back);

void DiscardJournal();

}  // namespace mivora
