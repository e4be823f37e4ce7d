#pragma once
// Conversions between numbers, flags and text in the exact forms the parameter file, the
// unit's protocol and the operator display use.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mivora {

// Sixteen flags as the model keeps them: one byte each, where only the value 1 counts as
// set (a byte holding 2 is not a set bit).
using TBits16 = std::array<uint8_t, 16>;

// A stored colour 0x00BBGGRR made opaque for drawing: 0xFFRRGGBB.
uint32_t ColorToAlpha(uint32_t color);

// Letters a..z become A..Z; every other byte (including UTF-8 sequences) stays.
std::string UpperAscii(std::string_view text);

// Element i is bit i of the word.
TBits16 WordToBits(uint16_t word);
// Bit i is set when element i holds exactly 1.
uint16_t BitsToWord(const TBits16& bits);

// "true" or "false".
std::string BoolToText(bool value);
// True when the upper-cased text is "TRUE"; nothing is trimmed.
bool TextToBool(std::string_view text);

// Two upper-case hexadecimal digits, high nibble first.
std::string ByteToHex(uint8_t value);

// The integer part of a value as its 15-significant-digit text shows it (so 0.57 * 100,
// held as 56.99999999999999, gives 57), truncated toward zero. Values beyond the 32-bit
// range are clamped to it; NaN gives 0.
int32_t TruncToInt(double value);

// Splits "key=value": when the first "=" stands after the first character, key is the
// trimmed text before it and value the untrimmed rest, and the result is true. Otherwise
// key is the trimmed whole text, value is left as it was, and the result is false.
bool SplitKeyValue(std::string_view text, std::string& key, std::string& value);

// Removes the bytes up to and including the space (control characters too) from both ends.
std::string TrimBlanks(std::string_view text);

}  // namespace mivora
