/*
 * Frames a text line by appending a comma and a two-digit character sum, and undoes that by
 * recomputing the sum over the same characters. Both directions count the comma but not the
 * digits.
 */
#include "core/line_checksum.h"

#include "core/conversions.h"

namespace mivora {

uint8_t CharSum(std::string_view text)
{
    uint8_t sum = 0;
    for (char c : text)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    return sum;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string WithChecksum(std::string_view text)
{
    std::string framed(text);
    framed += ',';
    // The comma is already in framed when it is summed: "A" gives 0x41 + 0x2C = 0x6D, so the
    // result is "A,6D".
    framed += ByteToHex(CharSum(framed));
    return framed;
}

std::optional<std::string_view> StripChecksum(std::string_view text)
{
    const size_t n = text.size();
    // The length test must come first, since n - 3 on an unsigned size would wrap for shorter
    // text.
    if (n < 3 || text[n - 3] != ',')
        return std::nullopt;
    const int high = HexDigitValue(text[n - 2]);
    const int low = HexDigitValue(text[n - 1]);
    if (high < 0 || low < 0 || CharSum(text.substr(0, n - 2)) != high * 16 + low)
        return std::nullopt;
    // The view points into the caller's characters and is valid only as long as they are.
    return text.substr(0, n - 3);
}

}  // namespace mivora
