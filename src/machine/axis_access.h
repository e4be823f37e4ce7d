#pragma once

namespace mivora {

// Component `axis` (0 x, 1 y, 2 z) of an Osy, OsyInt or OsyBol, for loops over the axes.
template <typename P>
constexpr auto& AxisOf(P& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

}  // namespace mivora
