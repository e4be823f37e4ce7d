#pragma once
// "--origin X,Y,Z": the work origin in machine coordinates, as the jog dialog sets it.
#include <string_view>

#include "core/machine_types.h"

namespace mivora::cli {

// Exactly three plain decimal numbers ("60", "-20", "12.5") joined by commas, X and Y at
// or above 0, Z at or below 0 (machine coordinates). No expressions, exponents or
// decimal commas: a typing slip must not become another origin. False leaves origin as it was.
bool ParseOriginOption(std::string_view text, Osy& origin);

}  // namespace mivora::cli
