#include "core/format.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace mivora {
namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr int kMaxDecimals = 12;
// Sign, the 309 integer digits of the largest double, point, decimals.
constexpr size_t kFixedRoom = 1 + 309 + 1 + kMaxDecimals;

constexpr uint64_t kPow10[kMaxDecimals + 1] = {1,           10,           100,          1000,      10000,
                                               100000,      1000000,      10000000,     100000000, 1000000000,
                                               10000000000, 100000000000, 1000000000000};

// Every double from 2^52 up is a whole number: its fixed text needs no rounding.
constexpr double kWholeFrom = 0x1p52;

// The fixed text of value with Decimals places into text (kFixedRoom chars); returns its end.
// The digits come from the exact binary value mantissa * 2^-shift, rounded ties to even in
// integers, so the texts are the same with every library and locale. A value that rounds
// to zero is written without its sign. Decimals is a constant so that the divisions by its
// power of ten become multiplications, and up to 3 decimals the product fits in 64 bits.
template <int Decimals>
char* WriteFixed(char* text, double value)
{
    static_assert(Decimals >= 0 && Decimals <= kMaxDecimals);
    using Product = std::conditional_t<(Decimals <= 3), uint64_t, Wide>;  // mantissa * 10^Decimals
    constexpr int kProductBits = sizeof(Product) * 8;
    constexpr uint64_t kScale = kPow10[Decimals];

    if (!(value > -kWholeFrom && value < kWholeFrom))  // also infinities and NaN
        return std::to_chars(text, text + kFixedRoom, value, std::chars_format::fixed, Decimals).ptr;

    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const uint64_t mantissa = biased == 0 ? fraction : fraction | uint64_t{1} << 52;
    const int shift = biased == 0 ? 1074 : 1075 - biased;  // at least 1 below 2^52

    // scaled = round(product / 2^shift); a product below 2^(shift - 1) rounds to zero.
    const Product product = static_cast<Product>(mantissa) * kScale;
    Product scaled = 0;
    if (shift < kProductBits) {
        scaled = product >> shift;
        const Product rest = product - (scaled << shift);
        const Product half = static_cast<Product>(1) << (shift - 1);
        if (rest > half || (rest == half && (scaled & 1)))
            ++scaled;
    }

    // Coordinates fit in 64 bits, whose division is much cheaper than the wide one.
    uint64_t whole = 0;
    uint64_t places = 0;
    if (scaled >> 63 == 0) {
        whole = static_cast<uint64_t>(scaled) / kScale;
        places = static_cast<uint64_t>(scaled) % kScale;
    } else {
        whole = static_cast<uint64_t>(scaled / kScale);
        places = static_cast<uint64_t>(scaled % kScale);
    }

    char* out = text;
    if (negative && scaled != 0)
        *out++ = '-';
    out = std::to_chars(out, text + kFixedRoom, whole).ptr;
    if constexpr (Decimals > 0) {
        *out++ = '.';
        for (int i = Decimals; i > 0; --i, places /= 10)
            out[i - 1] = static_cast<char>('0' + places % 10);
        out += Decimals;
    }
    return out;
}

// The text is written behind Width spaces, of which those it does not fill stay in front.
template <int Decimals, size_t Width>
void AppendPaddedCoord(std::string& out, double value)
{
    char text[Width + kFixedRoom];
    std::memset(text, ' ', Width);
    char* const end = WriteFixed<Decimals>(text + Width, value);
    const size_t length = static_cast<size_t>(end - (text + Width));
    out.append(length < Width ? end - Width : text + Width, end);
}

template <int Decimals, size_t Width>
std::string PaddedCoord(double value)
{
    std::string text;
    AppendPaddedCoord<Decimals, Width>(text, value);
    return text;
}

}  // namespace

void AppendCoord3(std::string& out, double value)
{
    AppendPaddedCoord<3, 8>(out, value);
}

std::string FormatCoord3(double value)
{
    return PaddedCoord<3, 8>(value);
}

std::string FormatCoord4(double value)
{
    return PaddedCoord<4, 9>(value);
}

std::string FormatTrimmed(double value)
{
    char text[kFixedRoom];
    const std::string_view fixed(text, static_cast<size_t>(WriteFixed<12>(text, value) - text));
    if (fixed.find('.') == std::string_view::npos)
        return std::string(fixed);
    std::string trimmed(fixed.substr(0, fixed.find_last_not_of('0') + 1));
    if (trimmed.ends_with('.'))
        trimmed += '0';
    return trimmed;
}

}  // namespace mivora
