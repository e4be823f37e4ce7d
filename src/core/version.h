#pragma once
#include <string>

namespace mivora {

// The one place the program's version is kept.
inline constexpr const char* kVersionNumber = "1.04";

// "Mivora DAZUV v1.04 (Linux 64b)": names the platform the program runs on.
std::string VersionLine();

}  // namespace mivora
