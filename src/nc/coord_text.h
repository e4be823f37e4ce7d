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

// "00" "01" .. "99".
inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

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
        scaled += static_cast<uint64_t>(rest > half) | (static_cast<uint64_t>(rest == half) & scaled & 1);
    }
    uint64_t whole = scaled / 1000;
    const auto places = static_cast<unsigned>(scaled % 1000);
    const bool minus = (bits >> 63) && scaled != 0;
    if (whole < 1000) {
        // The common case, always 8 characters: chosen rather than branched, as the number
        // of digits varies from one coordinate to the next.
        const auto w = static_cast<unsigned>(whole);
        const char sign = minus ? '-' : ' ';
        char text[8];
        text[0] = w >= 100 ? sign : ' ';
        text[1] = w >= 100 ? static_cast<char>('0' + w / 100) : w >= 10 ? sign : ' ';
        text[2] = w >= 10 ? kDigitPairs[2 * (w % 100)] : sign;
        text[3] = static_cast<char>('0' + w % 10);
        text[4] = '.';
        text[5] = static_cast<char>('0' + places / 100);
        std::memcpy(text + 6, kDigitPairs + 2 * (places % 100), 2);
        std::memcpy(out, text, 8);
        return 8;
    }
    // From 1000 on, right to left from the end of a scratch text: three decimals, the point, the whole
    // part two digits at a time, the sign.
    char text[24];
    char* const end = text + sizeof text;
    char* p = end - 3;
    p[0] = static_cast<char>('0' + places / 100);
    std::memcpy(p + 1, kDigitPairs + 2 * (places % 100), 2);
    *--p = '.';
    for (; whole >= 100; whole /= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (whole % 100), 2);
    }
    if (whole >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * whole, 2);
    } else {
        *--p = static_cast<char>('0' + whole);
    }
    if (minus)
        *--p = '-';
    const auto length = static_cast<size_t>(end - p);  // 8 or more from 1000 on
    std::memcpy(out, p, length);
    return length;
}

// WriteCoord3 that keeps the text of the last value it wrote: a dump writes the same value
// many times in a row (an axis that did not move, the shared end of two lines), and copying
// its text costs less than making it again. Trivial to construct, so a thread_local one
// costs no guard.
class Coord3Writer {
public:
    // As WriteCoord3; out must have kCoord3Room bytes of room.
    size_t Write(char* out, double value)
    {
        const auto bits = std::bit_cast<uint64_t>(value);
        if (bits != lastBits_ || length_ == 0) {
            lastBits_ = bits;
            length_ = WriteCoord3(text_, value);
        }
        std::memcpy(out, text_, kCoord3Room);
        return length_;
    }

private:
    uint64_t lastBits_ = 0;
    size_t length_ = 0;  // 0: nothing kept
    char text_[kCoord3Room] = {};
};

}  // namespace mivora
