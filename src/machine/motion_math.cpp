/*
 * Pure geometry and rounding for the motion code: positions in mm become whole steps, arcs become
 * chords and rapids become legs. The results depend only on the arguments. PlanArc does the work
 * for a whole arc once, and ArcPoint then gives any of its points from that plan. All conversions
 * to steps go through RoundHalfEven, so equal positions give equal step counts.
 */
#include "machine/motion_math.h"

#include "core/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace mivora {
namespace {

constexpr double kPi = std::numbers::pi;

double Axis(const Osy& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

void SetAxis(Osy& p, int axis, double value)
{
    float v = static_cast<float>(value);
    (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = v;
}

}  // namespace

// Ties go to the even neighbour by rounding half the value: 2.5 / 2 = 1.25 gives 1 and so 2, while
// 3.5 / 2 = 1.75 gives 2 and so 4. NaN becomes 0, and values beyond int32 saturate.
int32_t RoundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    double r = std::nearbyint(std::clamp(value, lo, hi));
    // nearbyint follows the rounding mode, which nothing here changes from to-nearest-even;
    // the tie is settled explicitly so a foreign mode cannot alter step counts.
    if (std::fabs(value - std::trunc(value)) == 0.5)
        r = 2 * std::round(value / 2);
    // The second clamp is needed for a tie at the top: 2147483647.5 is settled as 2147483648,
    // which does not fit.
    return static_cast<int32_t>(std::clamp(r, lo, hi));
}

OsyInt MmNaKroky(const Osy& mm, const Osy& krNaMm, double skew)
{
    // The skew is mm of X per 1000 mm of Y: at 0.5, the point X 10, Y 200 becomes X 10.1, or 1010
    // steps at 100 steps/mm.
    return {RoundHalfEven((mm.x + skew * mm.y / 1000.0) * krNaMm.x), RoundHalfEven(double(mm.y) * krNaMm.y),
            RoundHalfEven(double(mm.z) * krNaMm.z)};
}

OsyInt ProgramNaKroky(const Osy& program, const Osy& refBod, const Osy& krNaMm, double skew)
{
    // Summed in double: a Single sum could move a point that lies exactly on a step tie.
    double x = double(program.x) + refBod.x;
    double y = double(program.y) + refBod.y;
    double z = double(program.z) + refBod.z;
    return {RoundHalfEven((x + skew * y / 1000.0) * krNaMm.x), RoundHalfEven(y * krNaMm.y),
            RoundHalfEven(z * krNaMm.z)};
}

DominantAxis Dominant(const OsyInt& from, const OsyInt& to)
{
    // The differences are taken in 64 bits because two int32 positions can lie further apart than
    // int32 holds. On equal lengths the lower axis wins.
    int64_t d[3] = {std::llabs(int64_t(to.x) - from.x), std::llabs(int64_t(to.y) - from.y),
                    std::llabs(int64_t(to.z) - from.z)};
    DominantAxis result{d[0], 0};
    for (int a = 1; a < 3; ++a)
        if (d[a] > result.length)
            result = {d[a], a};
    return result;
}

bool JeNavazny(const OsyInt& next, const OsyInt& last, const OsyInt& old, double mezniUhelDeg)
{
    if (last == old || last == next)
        return false;
    // The angle is measured at the corner, so straight on is 180 degrees with cosine -1. A limit
    // of 30 degrees accepts cosines below cos 150 = -0.866.
    return CornerCosine(old, last, next) < std::cos((180.0 - mezniUhelDeg) * kPi / 180.0);
}

ArcPlan PlanArc(uint8_t plane, const Osy& start, const Osy& centre, const Osy& end, bool clockwise,
                double chordTolerance)
{
    ArcPlan arc;
    switch (plane) {
        case 2:
            arc.u = 0, arc.w = 2, arc.h = 1;
            clockwise = !clockwise;
            break;  // XZ is seen from -Y
        case 3:
            arc.u = 1, arc.w = 2, arc.h = 0;
            break;
        default:
            arc.u = 0, arc.w = 1, arc.h = 2;
            plane = 1;
            break;
    }
    arc.start = start;
    arc.centre = centre;
    double su = double(Axis(start, arc.u)) - Axis(centre, arc.u);
    double sw = double(Axis(start, arc.w)) - Axis(centre, arc.w);
    arc.r = std::hypot(su, sw);
    arc.aS = PlaneAngle(plane, centre, start);
    arc.sweep = PlaneAngle(plane, centre, end) - arc.aS;
    if (std::fabs(arc.sweep) < 1e-6)
        arc.sweep = clockwise ? -2 * kPi : 2 * kPi;  // start and end coincide: a full circle
    else if (clockwise && arc.sweep > 0)
        arc.sweep -= 2 * kPi;
    else if (!clockwise && arc.sweep < 0)
        arc.sweep += 2 * kPi;
    if (arc.r <= chordTolerance) {
        arc.n = 1;
    } else {
        // q is the cosine of half a chord's angle. For r 10 and tolerance 0.01 it is 0.999, alpha
        // is 0.0894 rad, and a full circle needs trunc(70.2) + 1 = 71 chords. A radius within the
        // tolerance would make q zero or negative, hence the single chord above.
        double q = (arc.r - chordTolerance) / arc.r;
        double alpha = 2 * std::atan(std::sqrt(1 - q * q) / q);
        double chords = std::trunc(std::fabs(arc.sweep) / alpha) + 1;
        arc.n = static_cast<int>(std::min(chords, double(std::numeric_limits<int>::max())));
    }
    arc.delta = arc.sweep / arc.n;
    arc.dh = (double(Axis(end, arc.h)) - Axis(start, arc.h)) / arc.n;
    return arc;
}

Osy ArcPoint(const ArcPlan& arc, int i)
{
    // Computed from the start angle each time, so rounding does not build up from chord to chord.
    double angle = arc.aS + i * arc.delta;
    Osy p;
    SetAxis(p, arc.u, Axis(arc.centre, arc.u) + arc.r * std::cos(angle));
    SetAxis(p, arc.w, Axis(arc.centre, arc.w) + arc.r * std::sin(angle));
    SetAxis(p, arc.h, Axis(arc.start, arc.h) + i * arc.dh);
    return p;
}

Osy PrvniBodOblouku(uint8_t plane, const Osy& start, const Osy& centre, const Osy& end, bool clockwise,
                    double chordTolerance)
{
    ArcPlan arc = PlanArc(plane, start, centre, end, clockwise, chordTolerance);
    // Without the height step the point stays at the start's height and shows only the direction
    // within the plane.
    arc.dh = 0;
    return ArcPoint(arc, 1);
}

RapidLegs PlanRapid(const OsyInt& last, const OsyInt& target, bool always)
{
    RapidLegs legs;
    auto add = [&](const OsyInt& to, bool moves) {
        if (always || moves)
            legs.leg[legs.count++] = to;
    };
    OsyInt zLegFirst{last.x, last.y, target.z};
    OsyInt xyLegFirst{target.x, target.y, last.z};
    bool xyMoves = target.x != last.x || target.y != last.y;
    // Equal heights take this branch too, leaving just the XY leg, or no leg when nothing moves
    // and always is false.
    if (target.z >= last.z) {
        add(zLegFirst, target.z != last.z);
        add(target, xyMoves);
    } else {
        add(xyLegFirst, xyMoves);
        add(target, true);
    }
    return legs;
}

bool BrzdnaMimoPasmo(int32_t current, int32_t b, double bandPct)
{
    // The band is relative to the new value b, which must not be 0. At 25 %, going from 1000 to
    // 1300 gives 0.77 and stays inside, while 1300 to 1000 gives 1.3 and is outside.
    const double r = double(current) / b;
    const double band = bandPct / 100;
    return r > 1 + band || r < 1 - band;
}

}  // namespace mivora
