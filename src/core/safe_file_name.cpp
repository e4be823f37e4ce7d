/*
 * Turns text into a single usable file name in passes whose order matters: forbidden bytes become
 * underscores, the result is cut to length, then pairs of dots are replaced and an empty name gets
 * a fallback.
 */
#include "core/safe_file_name.h"

namespace mivora {
namespace {

bool Allowed(unsigned char c)
{
    if (c < 0x20 || c >= 0x7F)
        return false;
    switch (c) {
        case '/':
        case '\\':
        case '<':
        case '>':
        case ':':
        case '"':
        case '|':
        case '?':
        case '*':
            return false;
        default:
            return true;
    }
}

// Keeps an extension of up to this many characters (".log", ".bak") when the name is cut.
constexpr size_t kKeptExtension = 8;

void Shorten(std::string& name)
{
    if (name.size() <= kMaxSafeFileName)
        return;
    const size_t dot = name.rfind('.');
    const size_t extension = (dot != std::string::npos && name.size() - dot <= kKeptExtension) ? name.size() - dot : 0;
    // Cuts just before the extension: 130 characters ending in ".log" lose 10 from index 116,
    // leaving 116 + 4 = 120.
    name.erase(kMaxSafeFileName - extension, name.size() - kMaxSafeFileName);
}

}  // namespace

std::string SafeFileName(std::string_view name)
{
    std::string safe;
    safe.reserve(name.size());
    for (const char c : name)
        safe += Allowed(static_cast<unsigned char>(c)) ? c : '_';
    Shorten(safe);
    // Must follow the cut, which can bring two dots together; the replacement has equal length, so
    // the limit still holds.
    for (size_t dots = safe.find(".."); dots != std::string::npos; dots = safe.find("..", dots))
        safe.replace(dots, 2, "__");
    if (safe.find_first_not_of('.') == std::string::npos)
        safe = "_";
    return safe;
}

}  // namespace mivora
