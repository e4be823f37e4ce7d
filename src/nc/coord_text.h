#pragma once
// Coordinates in the 8-character three-decimal form (FormatCoord3) written straight into a
// buffer: the dumps of a large program hold tens of millions of them, and the general
// writer's string handling would cost more than all the rest of the load.
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mivora {

// Room WriteInt needs at out.
inline constexpr size_t kIntRoom = 20;

// Writes the decimal text of value to out and returns its end.
inline char* WriteInt(char* out, int64_t value)
{
    return std::to_chars(out, out + kIntRoom, value).ptr;
}

// Room WriteCoord3 needs at out.
inline constexpr size_t kCoord3Room = 16;

// Writes FormatCoord3(value) to out and returns its length; 0 (nothing written) for a value
// of 2^31 or more in size, or NaN, which only FormatCoord3 writes. The same digits: the
// exact binary value times 1000, rounded half to even, in integers.
inline size_t WriteCoord3(char* out, double value)
{
    if (!(value > -0x1p31 && value < 0x1p31))
        return 0;
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const uint64_t mantissa = biased == 0 ? fraction : fraction | uint64_t{1} << 52;
    const int shift = biased == 0 ? 1074 : 1075 - biased;  // at least 22 below 2^31
    const uint64_t product = mantissa * 1000;              // below 2^63
    uint64_t scaled = 0;
    if (shift < 64) {
        scaled = product >> shift;
        const uint64_t rest = product - (scaled << shift);
        const uint64_t half = uint64_t{1} << (shift - 1);
        scaled += rest > half || (rest == half && (scaled & 1));
    }
    // Right to left from the text's end: three decimals, the point, the whole part, the sign,
    // with spaces in front up to 8 characters.
    uint64_t whole = scaled / 1000;
    const auto places = static_cast<unsigned>(scaled % 1000);
    const bool minus = (bits >> 63) && scaled != 0;
    size_t length = 5 + minus;  // the one whole digit every text has
    for (uint64_t rest = whole; rest >= 10; rest /= 10)
        ++length;
    std::memcpy(out, "        ", 8);
    char* p = out + (length < 8 ? 8 : length);
    *--p = static_cast<char>('0' + places % 10);
    *--p = static_cast<char>('0' + places / 10 % 10);
    *--p = static_cast<char>('0' + places / 100);
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (minus)
        *--p = '-';
    return length < 8 ? 8 : length;
}

}  // namespace mivora
