#include "core/format.h"

#include <charconv>

namespace mivora {
namespace {

std::string Fixed(double value, int decimals)
{
    char text[400];  // the largest double has 309 integer digits
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, written.ptr);
}

// A negative value that rounds to zero keeps its sign in the fixed text; the display
// shows it as plain zero.
void DropNegativeZero(std::string& text)
{
    if (text.starts_with('-') && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
}

std::string PaddedCoord(double value, int decimals, size_t width)
{
    std::string text = Fixed(value, decimals);
    DropNegativeZero(text);
    if (text.size() < width)
        text.insert(0, width - text.size(), ' ');
    return text;
}

}  // namespace

std::string FormatCoord3(double value)
{
    return PaddedCoord(value, 3, 8);
}

std::string FormatCoord4(double value)
{
    return PaddedCoord(value, 4, 9);
}

std::string FormatTrimmed(double value)
{
    std::string text = Fixed(value, 12);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.ends_with('.'))
            text += '0';
    }
    DropNegativeZero(text);
    return text;
}

}  // namespace mivora
