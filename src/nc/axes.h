#pragma once
// Axis access by number (0 x, 1 y, 2 z) and the axes of a working plane.
#include "core/machine_types.h"

namespace mivora {

inline float& Axis(Osy& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}
inline float Axis(const Osy& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The two axes of a working plane (1 XY, 2 XZ, 3 YZ) and the one normal to it.
struct PlaneAxes {
    int First;
    int Second;
    int Normal;
};

inline PlaneAxes AxesOf(int plane)
{
    switch (plane) {
        case 2:
            return {0, 2, 1};
        case 3:
            return {1, 2, 0};
        default:
            return {0, 1, 2};
    }
}

}  // namespace mivora
