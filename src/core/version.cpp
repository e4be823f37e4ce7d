#include "core/version.h"

namespace mivora {

std::string VersionLine()
{
#if defined(_WIN32)
    const char* platform = "Windows";
#else
    const char* platform = "Linux";
#endif
    const char* bits = sizeof(void*) == 8 ? "64b" : "32b";
    return std::string("Mivora DAZUV v") + kVersionNumber + " (" + platform + " " + bits + ")";
}

}  // namespace mivora
