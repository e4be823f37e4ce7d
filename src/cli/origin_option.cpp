/*
 * Reads the work origin strictly: the text is cut at its commas, each piece must pass PlainNumber,
 * and the origin is written only after all three axes and their signs are accepted.
 */
#include "cli/origin_option.h"

#include <charconv>
#include <cmath>

namespace mivora::cli {
namespace {

// An optional "-", digits, and an optional "." with digits.
bool PlainNumber(std::string_view text, double& value)
{
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    const size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    // Without a point the fraction is a dummy "x", so the emptiness test below rejects "12." but
    // lets "12" through.
    const std::string_view fraction = point == std::string_view::npos ? "x" : digits.substr(point + 1);
    const auto allDigits = [](std::string_view s) {
        return s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (whole.empty() || !allDigits(whole) || fraction.empty() ||
        (point != std::string_view::npos && !allDigits(fraction)))
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

bool ParseOriginOption(std::string_view text, Osy& origin)
{
    double axes[3];
    for (int a = 0; a < 3; ++a) {
        const size_t comma = text.find(',');
        // The first two axes need a comma after them and the third must have none, so both "1,2"
        // and "1,2,-3,4" are refused.
        if ((a < 2) == (comma == std::string_view::npos) || !PlainNumber(text.substr(0, comma), axes[a]))
            return false;
        text = a < 2 ? text.substr(comma + 1) : std::string_view();
    }
    if (axes[0] < 0 || axes[1] < 0 || axes[2] > 0)
        return false;
    origin = Osy{static_cast<float>(axes[0]), static_cast<float>(axes[1]), static_cast<float>(axes[2])};
    return true;
}

}  // namespace mivora::cli
