#pragma once
// The path a unit's log shows: where each vector it took ("L"/"C", done) ended, in steps.
#include <array>
#include <cstdint>
#include <vector>

#include "sim/unit.h"

namespace mivora::sim {

using StepPoint = std::array<int64_t, 3>;

// From `start`, in the unit's own step counts (its Z counts downward).
std::vector<StepPoint> ExecutedVectorEnds(const std::vector<LogEntry>& log, StepPoint start);

}  // namespace mivora::sim
