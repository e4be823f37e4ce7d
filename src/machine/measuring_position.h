#pragma once
// Where a tool measurement starts: the sensor's measuring position, in the coordinates it uses.
#include "core/machine_types.h"

namespace mivora {

// Coordinates of the measuring position that are not used are where the machine is.
inline Osy MergedStart(const RSens& s, const Osy& pos)
{
    return {s.UsePos.x ? s.Start.x : pos.x, s.UsePos.y ? s.Start.y : pos.y, s.UsePos.z ? s.Start.z : pos.z};
}

}  // namespace mivora
