#pragma once
// When an arc's end point lies on its circle: shared by the parser's refusal of arcs the
// unit cannot cut and by the adaptation, which reads arc centres the way that fits.
#include <algorithm>

namespace mivora {

// Radii below this are a centre on the start point.
inline constexpr double kMinArcRadius = 0.0001;

// How far an end point may be off its circle: CAM posts round the centre and end words
// (inch posts by more, once scaled), and that rounding stays below this.
inline double ArcTolerance(double radius)
{
    return std::max(0.01, 0.001 * radius);
}

// An arc of this radius whose end is endOffCircle away from its circle; a circle of no
// size fits only when it ends where it starts.
inline bool ArcEndFits(double radius, double endOffCircle, bool endsAtStart)
{
    return radius < kMinArcRadius ? endsAtStart : endOffCircle <= ArcTolerance(radius);
}

}  // namespace mivora
