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

// Most chords one arc record may be cut into. A radius mistyped by orders of magnitude
// would otherwise keep the cycle and the time estimate walking one arc for hours.
inline constexpr double kMaxArcChords = 1e6;

// Chords the cycle cuts an arc of this radius and sweep into, each within the chord
// tolerance of the arc: not finite when the tolerance is not above 0.
double ArcChords(double radius, double sweep, double tolerance);

}  // namespace mivora
