#include "machine/travel.h"

namespace mivora {
namespace {

float Get(const Osy& p, int a)
{
    return a == 0 ? p.x : a == 1 ? p.y : p.z;
}

// How far `v` lies outside [lo - slack, hi + slack]: negative below, positive above, 0 inside.
double Excess(double v, double lo, double hi, double slack)
{
    if (v < lo - slack)
        return v - (lo - slack);
    if (v > hi + slack)
        return v - (hi + slack);
    return 0;
}

}  // namespace

Travel MachineTravel(const Osy& limity)
{
    return Travel{Osy{0, 0, limity.z}, Osy{limity.x, limity.y, 0}};
}

TravelAxis OutsideTravel(const Travel& travel, const Osy& point, const Osy& slack)
{
    for (int a = 0; a < 3; ++a)
        if (Excess(Get(point, a), Get(travel.lo, a), Get(travel.hi, a), Get(slack, a)) != 0)
            return TravelAxis(a);
    return TravelAxis::None;
}

TravelAxis MoveLeavesTravel(const Travel& travel, const Osy& from, const Osy& to, const Osy& slack)
{
    for (int a = 0; a < 3; ++a) {
        const double lo = Get(travel.lo, a), hi = Get(travel.hi, a), s = Get(slack, a);
        const double target = Excess(Get(to, a), lo, hi, s);
        if (target == 0)
            continue;
        // Outside on the same side as the start and no further out: on the way back.
        const double start = Excess(Get(from, a), lo, hi, s);
        const bool backwards =
            (target < 0 && start < 0 && target >= start) || (target > 0 && start > 0 && target <= start);
        if (!backwards)
            return TravelAxis(a);
    }
    return TravelAxis::None;
}

const char* TravelAxisName(TravelAxis axis)
{
    switch (axis) {
        case TravelAxis::X:
            return "X";
        case TravelAxis::Y:
            return "Y";
        case TravelAxis::Z:
            return "Z";
        default:
            return "";
    }
}

}  // namespace mivora
