#pragma once
// The machining-time estimate: the loaded program turned into the unit's vectors with the
// cycle's own decisions (speed values, junction braking, rapid legs, arc chords, standstill
// waits) and run through the unit's speed profile, plus the dwells, the spindle and output
// dwells, the tool changes and the park at the end. Times per record and per tool.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/indexed_array.h"
#include "core/machine_types.h"
#include "nc/gcode_line.h"

namespace mivora {

struct EstimateSetup;
struct EstimateSetupDeleter {
    void operator()(EstimateSetup* setup) const;
};
using EstimateSetupPtr = std::unique_ptr<EstimateSetup, EstimateSetupDeleter>;

// The settings and machine state the estimate works from, copied on the thread that owns
// them (the window thread, or the thread driving the station headless). A cycle starts at
// the feed override 1; another `mulPosuv` estimates the run at that override.
EstimateSetupPtr CaptureEstimateSetup(double mulPosuv = 1.0);

struct ProgramEstimate {
    // Seconds from the start of the run to the end of record i (the motion it queued done).
    std::vector<double> recordEnd;
    // Of those, the seconds of feed motion, which the feed override stretches.
    std::vector<double> feedEnd;
    // The same at twice the override, when asked for: what of the feed motion the override
    // stretches (the cruise) and what it does not (the acceleration).
    std::vector<double> feedEndFast;
    std::array<double, 65> toolSeconds{};  // index 0: before the first tool change
    double total = 0;                      // the park at the end included
    double dwells = 0;                     // dwells and output dwells
    double toolChanges = 0;                // the changes with the operator's time
    int overridePct = 100;                 // the feed override the estimate ran with
};

// Any thread; the setup is used up. With `fast` (captured at twice the override) the
// feed motion is estimated once more for the remaining time under other overrides.
ProgramEstimate EstimateProgram(const TGcodeData& program, EstimateSetupPtr setup, EstimateSetupPtr fast = {});

// "1:02:05", "4:07", "0:12": hours only when there are some.
std::string FormatDuration(double seconds);

// The remaining time of a run: the estimate of the records left, the feed motion stretched
// by the override in force, and the whole scaled by how the machine kept to the estimate so
// far (within bounds, so that an operator's pause does not inflate every later figure).
class RemainingTime {
public:
    // `from`: the record the run starts at (a resumed job starts later).
    RemainingTime(std::shared_ptr<const ProgramEstimate> estimate, double startSeconds, std::size_t from = 0);
    // Records done, the clock now (s) and the feed override now (%): the seconds left.
    double Update(std::size_t done, double nowSeconds, int overridePct);

private:
    double Expected(std::size_t from, std::size_t to, int overridePct) const;

    std::shared_ptr<const ProgramEstimate> estimate_;
    double start_;
    std::size_t done_ = 0;
    double expectedSoFar_ = 0;  // the estimate of the records done, at the overrides they ran at
};

// The estimate of the loaded program, computed in the background: the first call after a
// load starts it (window thread, which owns the settings it copies); null until it is done.
std::shared_ptr<const ProgramEstimate> LoadedProgramEstimate();
// Starts it if needed and waits for it (a front end that prints it).
std::shared_ptr<const ProgramEstimate> WaitForLoadedProgramEstimate();

// The running cycle publishes its progress; the window asks for the time left. The start
// (window thread, with the cycle's settings) computes the run's estimate in the background.
void CycleEstimateStart(std::shared_ptr<const TGcodeData> program, std::size_t from);
void CycleProgress(std::size_t done, double mulPosuv);
// Seconds left of the running program (of the last one once it ended), negative while
// there is no estimate yet.
double CycleRemainingSeconds();
// The estimate of the whole run, negative while there is none.
double CycleEstimateSeconds();

}  // namespace mivora
