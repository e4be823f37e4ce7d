#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The unit's line format: a request is "!" + address + command [+ "," + checksum] + CR,
// a reply is the status digit + data [+ "," + checksum] + CR. The checksum is the sum of
// the character codes before its two digits (the comma included), modulo 256, as two
// upper-case hexadecimal digits.

namespace mivora::sim {

uint8_t CharSum(std::string_view text);

// Value of a hexadecimal digit (either case), or -1.
int HexDigit(char c);

// text + "," + checksum of (text + ",").
std::string WithChecksum(std::string_view text);

// The text before a valid "," + checksum ending (either digit case accepted), or
// nothing when the ending is missing or wrong.
std::optional<std::string_view> StripChecksum(std::string_view text);

// A request frame without its CR: "!" + command, with the checksum when asked.
std::string RequestFrame(std::string_view command, bool checksum);

}  // namespace mivora::sim
