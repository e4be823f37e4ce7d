#pragma once
// The turning of an arc record as the analysis, the display and the cycle see it.
#include <cstdint>

#include "core/machine_types.h"

namespace mivora {

// Sweep of the arc from start to end around centre in the working plane, in the arc's
// turning sense: G2 clockwise (negative) and G3 counter-clockwise (positive) in the XY
// and YZ planes, the other way round in the XZ plane, whose angles run from x toward z.
// Start and end at the same angle (within 0.000001) make a full turn.
double ArcSweep(int plane, int32_t code, const Osy& centre, const Osy& start, const Osy& end);

}  // namespace mivora
