#pragma once
// The checksum of the unit's serial lines, shared by the link and the simulated unit: the
// sum of the character codes before its two digits (the comma included), modulo 256, as
// two upper-case hexadecimal digits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mivora {

// Sum of the character codes (low byte of each) modulo 256.
uint8_t CharSum(std::string_view text);

// Value of a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);

// text + "," + the checksum of (text + ",").
std::string WithChecksum(std::string_view text);

// The text before a valid "," + checksum ending (either digit case accepted), or nothing
// when the ending is missing or wrong.
std::optional<std::string_view> StripChecksum(std::string_view text);

}  // namespace mivora
