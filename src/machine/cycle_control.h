#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/machine_types.h"
#include "machine/cycle_end.h"
#include "machine/job_journal.h"
#include "nc/gcode_line.h"

// The window's side of the program cycle: the start checks, the start button, the end of
// the cycle, the cycle panel's buttons and the indicator refresh. Everything here runs
// on the window thread (or, headless, on the thread that drives the station).

namespace mivora {

class UiBridge;

// The four start checks in order (unit connected, program loaded, machine referenced
// when required, program inside the work space); the first that fails is logged and
// told to the operator. True when all pass.
bool MachineLock();
// Only the first and the third (unit connected, machine referenced when required): the
// machine may be moved to set the work origin.
bool MachineMovable();

// What the last cycle did, for a front end's summary.
struct CycleSummary {
    CycleEnd end = CycleEnd::Completed;
    std::size_t processed = 0;  // records processed
    std::size_t records = 0;    // records of the program
    double seconds = 0;         // duration of the run
    Osy position;               // machine position at the end
    bool standing = true;       // a run that did not end normally left the machine read standing
};

// The start button: checks, the shared state prepared for a run, the window switched to
// the cycle layout, and the cycle thread started on the loaded program. False when the
// checks fail or a machine thread runs. A run of a program file keeps a job journal.
bool SbtnRunClick(UiBridge& bridge);
// The same for a given program (a front end's own, a test's); `file` names its file for the
// journal (none without it).
bool SbtnRunClick(UiBridge& bridge, std::shared_ptr<const TGcodeData> program, const std::string& file = {});

// A stopped job resumed from its journal on the loaded program (the journal's file, checked
// unchanged by the caller): the tool of the journal changed in (and measured on the fixed
// sensor when it was measured before, which corrects the origin Z by the difference), then
// the lead-in and the run from record `from`. The work origin is the journal's.
bool StartResume(UiBridge& bridge, std::shared_ptr<const TGcodeData> program, const JobState& journal,
                 std::size_t from);

// The end of a cycle (its thread calls it last): the window back in the menu layout,
// packets off, the run flags cleared.
void DoneCycle(UiBridge& bridge);

// True while the cycle thread exists.
bool CycleThreadRunning();
// Waits until the cycle thread has ended and returns what it did.
CycleSummary WaitCycleEnd();

// The cycle panel's buttons.
void SbtnCycleStopClick();
void SbtnFeedOvrPlusClick();
void SbtnFeedovrMinusClick();
void SbtnSpinOvrPlusClick();
void SbtnSpinovrMinusClick();

// The cycle panel's state indicators: which of them are lit, and the position marker.
enum CycleIndicator : uint8_t { kIndSpindle, kIndLaser, kIndCoolant, kIndAirBlow, kIndRapid, kIndIntr, kIndCount };
struct CycleIndicatorView {
    std::array<bool, kIndCount> shown{};  // as last drawn
    Osy position;                         // position marker as last drawn
};
struct CycleIndicatorChanges {
    std::array<bool, kIndCount> changed{};
    std::array<bool, kIndCount> on{};
    bool redrawPosition = false;
    Osy position;
};
// One tick of the cycle's indicator timer: compares the output states and the live
// position with what `view` last showed, records the new state in it and returns what
// the window must redraw.
CycleIndicatorChanges CycleStateTimerTimer(CycleIndicatorView& view);

}  // namespace mivora
