#pragma once
// The machining-time estimate: the loaded program turned into the unit's vectors with the
// cycle's own decisions (speed values, junction braking, rapid legs, arc chords, standstill
// waits) and run through the unit's speed profile, plus the dwells, the spindle and output
// dwells, the tool changes and the park at the end. Times per record and per tool. Also the
// estimates computed in the background and the running cycle's time left (remaining_time.h).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/indexed_array.h"
#include "core/machine_types.h"
#include "machine/remaining_time.h"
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

// The same at half and at twice the override, for the remaining time under other overrides.
struct OverrideSetups {
    EstimateSetupPtr half, twice;
};
OverrideSetups CaptureOverrideSetups();

struct ProgramEstimate {
    // Seconds from the start of the run to the end of record i (the motion it queued done).
    std::vector<double> recordEnd;
    // Of those, the seconds of feed motion, which the feed override changes.
    std::vector<double> feedEnd;
    // The same at half and at twice the override, when asked for: how the feed motion of
    // a stretch of records follows the override (the cruise shrinks with it, the ramps grow).
    std::vector<double> feedEndHalf, feedEndTwice;
    // The unit stands once record i is done: the cycle waited for it before going on.
    std::vector<bool> atRest;
    std::array<double, 65> toolSeconds{};  // index 0: before the first tool change
    double total = 0;                      // the park at the end included
    double dwells = 0;                     // dwells and output dwells
    double toolChanges = 0;                // the changes with the operator's time
    int overridePct = 100;                 // the feed override the estimate ran with
};

// Any thread; the setups are used up. With `overrides` the feed motion is estimated at
// those overrides too. A set `cancel` ends the work early with an empty estimate.
ProgramEstimate EstimateProgram(const TGcodeData& program, EstimateSetupPtr setup, OverrideSetups overrides = {},
                                const std::atomic<bool>* cancel = nullptr);

// The estimate of the loaded program, computed in the background: the first call after a
// load starts it (window thread, which owns the settings it copies); null until it is done.
std::shared_ptr<const ProgramEstimate> LoadedProgramEstimate();
// Starts it if needed and waits for it (a front end that prints it).
std::shared_ptr<const ProgramEstimate> WaitForLoadedProgramEstimate();

// The running cycle publishes its progress; the window asks for the time left. The start
// (window thread, with the cycle's settings) computes the run's estimate in the background.
void CycleEstimateStart(std::shared_ptr<const TGcodeData> program, std::size_t from);
void CycleProgress(std::size_t done, double mulPosuv);
// The feed override the running cycle has just set (the unit runs at it from now on).
void CycleOverride(double mulPosuv);
// The run has ended: there is no time left to show.
void CycleEstimateEnd();
// Seconds left of the running program, negative while there is no estimate yet or no run.
double CycleRemainingSeconds();
// The estimate of the whole run (of the last one once it ended), negative while there is none.
double CycleEstimateSeconds();

// The clock the remaining time measures the run by, in seconds: the station's own unless
// set (a test that runs the unit on simulated time gives the unit's). Null restores it.
void SetRunClock(std::function<double()> nowSeconds);

}  // namespace mivora
