/*
 * Small conversions between stored values and their text, bit or colour forms. They keep no state,
 * and text handling is bytewise and ASCII-only, so UTF-8 letters pass through unchanged.
 */
#include "core/conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace mivora {

// Swaps the red and blue bytes and makes the colour opaque: 0x000000FF becomes 0xFFFF0000. The top
// byte of the input is dropped.
uint32_t ColorToAlpha(uint32_t color)
{
    const uint32_t red = color & 0xFFu;
    const uint32_t green = (color >> 8) & 0xFFu;
    const uint32_t blue = (color >> 16) & 0xFFu;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

std::string UpperAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

TBits16 WordToBits(uint16_t word)
{
    TBits16 bits{};
    for (int i = 0; i < 16; ++i)
        bits[i] = (word >> i) & 1u;
    return bits;
}

uint16_t BitsToWord(const TBits16& bits)
{
    uint16_t word = 0;
    for (int i = 0; i < 16; ++i)
        if (bits[i] == 1)
            word |= static_cast<uint16_t>(1u << i);
    return word;
}

std::string BoolToText(bool value)
{
    return value ? "true" : "false";
}

bool TextToBool(std::string_view text)
{
    return UpperAscii(text) == "TRUE";
}

std::string ByteToHex(uint8_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

// Cuts the fraction off after rounding to 15 significant digits, so 2.9999999999999996 gives 3
// where a plain cast gives 2. Values beyond 32 bits end at the nearest limit, and not-a-number
// gives 0.
int32_t TruncToInt(double value)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    if (std::isnan(value))
        return 0;
    if (std::isinf(value))
        return value > 0 ? kMax : kMin;

    // 15 significant digits, as the value's shortest general text has them: "d.dddddddddddddde±x".
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view digits(text, written.ptr - text);
    const size_t e = digits.find('e');
    int exponent = 0;
    // from_chars takes a minus but no plus sign, so a "+" is skipped first.
    std::from_chars(digits.data() + e + 1 + (digits[e + 1] == '+'), digits.data() + digits.size(), exponent);
    if (exponent < 0)
        return 0;
    // Beyond the 15 digits held in the text, and far outside 32 bits anyway.
    if (exponent >= 15)
        return value > 0 ? kMax : kMin;

    // 1234.5 is "1.23450000000000e+03": starting from 1, three more digits give 1234.
    int64_t whole = digits[0] - '0';
    for (int i = 0; i < exponent; ++i)
        whole = whole * 10 + (digits[2 + i] - '0');
    if (value < 0)
        whole = -whole;
    return static_cast<int32_t>(std::clamp<int64_t>(whole, kMin, kMax));
}

std::string TrimBlanks(std::string_view text)
{
    // The cast keeps UTF-8 bytes from 0x80 up from counting as blanks where char is signed.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

bool SplitKeyValue(std::string_view text, std::string& key, std::string& value)
{
    const size_t eq = text.find('=');
    // Without a key before "=", key receives the whole trimmed text and value stays untouched.
    if (eq == std::string_view::npos || eq == 0) {
        key = TrimBlanks(text);
        return false;
    }
    key = TrimBlanks(text.substr(0, eq));
    // The value isn't trimmed: "A = 5" gives the key "A" and the value " 5".
    value = std::string(text.substr(eq + 1));
    return true;
}

}  // namespace mivora
