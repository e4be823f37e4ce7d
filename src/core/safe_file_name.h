#pragma once
// File names built from text that comes from outside (the unit's identification read from
// the serial line): whatever it holds, the name stays one file inside its folder.
#include <string>
#include <string_view>

namespace mivora {

// The longest name SafeFileName gives, well inside every file system's limit.
inline constexpr size_t kMaxSafeFileName = 120;

// Printable ASCII stays as it is ("A1B2C3D4", "Refer-A1B2C3D4.log"); path separators,
// control characters, bytes above 127, the characters Windows forbids in names (<>:"|?*)
// and every ".." become "_"; an empty name, or one of only dots, becomes "_". A longer
// name is cut to kMaxSafeFileName bytes, keeping a short extension.
std::string SafeFileName(std::string_view name);

}  // namespace mivora
