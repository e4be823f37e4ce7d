#pragma once
#include <cstdint>

#include "core/machine_types.h"

// The arithmetic of the motion layer that needs no unit and no thread state: step
// rounding, millimetres to steps, the corner test, arc chords and the order of rapid
// legs (steps back to millimetres and the vector texts are the command set's). The machine threads call these with
// their TH_ copies.

namespace mivora {

// Nearest integer with ties to even, as the unit's step counts are defined. Values
// beyond the 32-bit range saturate (a NaN gives 0) instead of overflowing.
int32_t RoundHalfEven(double value);

// Machine millimetres to motor steps, with the XY squareness correction `skew`
// (mm of X per 1000 mm of Y).
OsyInt MmNaKroky(const Osy& mm, const Osy& krNaMm, double skew);
// Program coordinates (relative to the work origin) to motor steps.
OsyInt ProgramNaKroky(const Osy& program, const Osy& refBod, const Osy& krNaMm, double skew);

// Largest absolute component of to - from and the index (0 x, 1 y, 2 z) of its axis;
// ties go to the earlier axis.
struct DominantAxis {
    int64_t length{};
    int axis{};
};
DominantAxis Dominant(const OsyInt& from, const OsyInt& to);

// True when the path turns at `last` (coming from `old`, going to `next`) by less than
// the limit angle, so the unit may drive through the junction without stopping.
bool JeNavazny(const OsyInt& next, const OsyInt& last, const OsyInt& old, double mezniUhelDeg);

// A new junction braking value is sent only when it differs from the one in force by more
// than the band (percent), to spare the link.
bool BrzdnaMimoPasmo(int32_t current, int32_t b, double bandPct);

// An arc cut into n chords whose distance from the arc stays within the tolerance.
// Plane 1 is XY (G17), 2 XZ (G18), 3 YZ (G19); any other value is treated as XY.
struct ArcPlan {
    int u{}, w{}, h{};  // the plane's two axes and the third axis (0 x, 1 y, 2 z)
    Osy start;
    Osy centre;
    double r{};
    double aS{};     // start angle, [0, 2*pi)
    double sweep{};  // signed: negative runs clockwise in the plane
    int n{};         // number of chords
    double delta{};  // angle of one chord
    double dh{};     // third-axis advance of one chord
};
ArcPlan PlanArc(uint8_t plane, const Osy& start, const Osy& centre, const Osy& end, bool clockwise,
                double chordTolerance);
// End point of chord i (1..n); the third axis advances by i chords.
Osy ArcPoint(const ArcPlan& arc, int i);
// End point of the first chord with the third axis of the start: where a path that
// continues into this arc heads next.
Osy PrvniBodOblouku(uint8_t plane, const Osy& start, const Osy& centre, const Osy& end, bool clockwise,
                    double chordTolerance);

// A rapid from `last` to `target` in at most two legs: Z first when rising or level,
// Z last when sinking. Without `always` a leg that does not move is left out.
struct RapidLegs {
    OsyInt leg[2];
    int count{};
};
RapidLegs PlanRapid(const OsyInt& last, const OsyInt& target, bool always);

}  // namespace mivora
