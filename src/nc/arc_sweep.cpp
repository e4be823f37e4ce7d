/*
 * Measures an arc's signed turning from its end angles, and the chords needed to approximate it.
 */
#include "nc/arc_sweep.h"

#include <cmath>
#include <numbers>

#include "core/geometry.h"

namespace mivora {

double ArcSweep(int plane, int32_t code, const Osy& centre, const Osy& start, const Osy& end)
{
    constexpr double kTurn = 2 * std::numbers::pi;
    const bool counterClockwise = (code == 3) != (plane == 2);
    double sweep = PlaneAngle(plane, centre, end) - PlaneAngle(plane, centre, start);
    if (std::fabs(sweep) <= 0.000001)
        return counterClockwise ? kTurn : -kTurn;
    // Counter-clockwise, a difference of -340 degrees gains a turn and becomes 20.
    if (!counterClockwise && sweep > 0)
        sweep -= kTurn;
    else if (counterClockwise && sweep < 0)
        sweep += kTurn;
    return sweep;
}

double ArcChords(double radius, double sweep, double tolerance)
{
    if (radius <= tolerance)
        return 1;
    // Cosine of half a chord's angle: radius 10, tolerance 0.1 gives 0.99, about 16.2 degrees per
    // chord.
    const double q = (radius - tolerance) / radius;
    const double chordAngle = 2 * std::atan(std::sqrt(1 - q * q) / q);
    return std::trunc(std::fabs(sweep) / chordAngle) + 1;
}

}  // namespace mivora
