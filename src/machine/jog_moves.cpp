/*
 * Computes jog targets and button images from a table of direction signs, without keeping any
 * state. JogTarget and JogButtonImages walk the three axes the same way, skipping those the
 * direction does not move and taking the ends of travel from AxisTravel. Sharing that function
 * keeps the clamped target and the limit-reached image in agreement.
 */
#include "machine/jog_moves.h"

#include <algorithm>

#include "machine/axis_access.h"

namespace mivora {

namespace {

// The rows must stay in the order of JogDir, whose value is the index.
constexpr JogDirInfo kDirs[kJogDirCount] = {
    {1, 0, 0, "Usr:+X (btn)", "Usr:+X", 6},      {-1, 0, 0, "Usr:-X (btn)", "Usr:-X", 5},
    {0, 1, 0, "Usr:+Y (btn)", "Usr:+Y", 3},      {0, -1, 0, "Usr:-Y (btn)", "Usr:-Y", 4},
    {0, 0, 1, "Usr:+Z (btn)", "Usr:+Z", 11},     {0, 0, -1, nullptr, "Usr:-Z", 12},
    {1, 1, 0, "Usr:+X+Y (btn)", "Usr:+X+Y", 8},  {1, -1, 0, "Usr:+X-Y (btn)", "Usr:+X-Y", 9},
    {-1, 1, 0, "Usr:-X+Y (btn)", "Usr:-X+Y", 7}, {-1, -1, 0, "Usr:-X-Y (btn)", "Usr:-X-Y", 10},
};
constexpr int32_t kLimitImageOffset = 14;

// The travel of one axis: X and Y run from 0 up to their limit, Z from its (negative)
// limit up to 0.
struct Travel {
    float lo, hi;
};
Travel AxisTravel(int axis, const Osy& limity)
{
    switch (axis) {
        case 0:
            return {0.0f, limity.x};
        case 1:
            return {0.0f, limity.y};
        default:
            return {limity.z, 0.0f};
    }
}

int8_t Sign(const JogDirInfo& d, int axis)
{
    return axis == 0 ? d.sx : axis == 1 ? d.sy : d.sz;
}

}  // namespace

const JogDirInfo& JogDirectionInfo(JogDir dir)
{
    return kDirs[static_cast<int>(dir)];
}

Osy JogTarget(JogDir dir, const Osy& pos, double step, const Osy& krNaMm, const Osy& limity)
{
    const JogDirInfo& d = JogDirectionInfo(dir);
    Osy target = pos;
    for (int axis = 0; axis < 3; ++axis) {
        const int8_t s = Sign(d, axis);
        // An axis the direction does not move keeps its position as it is, even outside the
        // travel.
        if (s == 0)
            continue;
        const Travel travel = AxisTravel(axis, limity);
        float& c = AxisOf(target, axis);
        if (step == kJogContinuous) {
            c = s > 0 ? travel.hi : travel.lo;
        } else {
            const double k = AxisOf(krNaMm, axis);
            // With k = 400 a pulse is 1 / 400 = 0.0025 mm. A zero or negative k gives length 0,
            // which avoids the division and adds nothing to this axis.
            const double length = step == kJogPulse ? (k > 0 ? 1.0 / k : 0.0) : step;
            c = static_cast<float>(c + s * length);
        }
        // With an X limit of 300, a 10 mm step from 295 gives 305 and is cut to 300.
        c = std::max(travel.lo, std::min(c, travel.hi));  // a reversed travel never crashes
    }
    return target;
}

std::array<int32_t, kJogDirCount> JogButtonImages(const Osy& pos, const Osy& limity)
{
    std::array<int32_t, kJogDirCount> images{};
    for (int i = 0; i < kJogDirCount; ++i) {
        const JogDirInfo& d = kDirs[i];
        bool atEnd = true;
        for (int axis = 0; axis < 3; ++axis) {
            const int8_t s = Sign(d, axis);
            if (s == 0)
                continue;
            const Travel travel = AxisTravel(axis, limity);
            // A diagonal needs both axes at their ends: +X+Y with only X at its limit keeps image
            // 8, with both it becomes 8 + 14 = 22.
            atEnd = atEnd && AxisOf(pos, axis) == (s > 0 ? travel.hi : travel.lo);
        }
        images[i] = d.image + (atEnd ? kLimitImageOffset : 0);
    }
    return images;
}

}  // namespace mivora
