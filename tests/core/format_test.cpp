/*
 * Checks how doubles become text for coordinates: three or four fixed decimals padded on the left
 * to a minimum width, and a trimmed form with as many decimals as the value needs. The first test
 * runs one table through the returning functions, the second compares the appending variant with
 * the three-decimal one over values chosen at the edges of rounding and magnitude. Both rely on
 * exact string comparison, so padding, sign and last digit count.
 */
#include "core/format.h"

#include <gtest/gtest.h>

namespace mivora {
namespace {

// The widths are minimums: three decimals fill at least 8 characters and four decimals at least 9,
// while a longer number such as 123456.789 keeps its whole text.
struct FormatCase {
    double value;
    const char* coord3;
    const char* coord4;
    const char* trimmed;
};

TEST(Format, CoordinateAndTrimmedTexts)
{
    // A negative value that rounds to zero loses its sign: -0.0001 gives 0.000 with three decimals
    // but keeps -0.0001 with four. The trimmed text stops at 12 decimals, so -1e-13 becomes 0.0,
    // and it keeps one decimal even for whole numbers.
    const FormatCase cases[] = {
        {-0.0001, "   0.000", "  -0.0001", "-0.0001"},
        {-0.00001, "   0.000", "   0.0000", "-0.00001"},
        {-0.0, "   0.000", "   0.0000", "0.0"},
        {-1e-13, "   0.000", "   0.0000", "0.0"},
        {12.3456, "  12.346", "  12.3456", "12.3456"},
        {2.0, "   2.000", "   2.0000", "2.0"},
        {10.0, "  10.000", "  10.0000", "10.0"},
        {-0.25, "  -0.250", "  -0.2500", "-0.25"},
        {1.5, "   1.500", "   1.5000", "1.5"},
        {-123.4567, "-123.457", "-123.4567", "-123.4567"},
        {123456.789, "123456.789", "123456.7890", "123456.789000000004"},  // 12 decimals show the binary value
        {1.04, "   1.040", "   1.0400", "1.04"},
        // Exact binary ties go to even, other values round by their binary value.
        {0.125, "   0.125", "   0.1250", "0.125"},
        {0.0625, "   0.062", "   0.0625", "0.0625"},
        {2.5e-4, "   0.000", "   0.0003", "0.00025"},
        {1.0005, "   1.000", "   1.0005", "1.0005"},  // 1.000499999999999989...
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatCoord3(c.value), c.coord3) << c.value;
        EXPECT_EQ(FormatCoord4(c.value), c.coord4) << c.value;
        EXPECT_EQ(FormatTrimmed(c.value), c.trimmed) << c.value;
    }
}

// The dump writers append coordinates to their buffers; the texts must be those of
// FormatCoord3 byte for byte, also where the fast integer rounding meets its limits.
TEST(Format, AppendedCoordinateIsTheFormattedOne)
{
    // Near-ties, the smallest subnormals and both sides of 2^52 are here on purpose: from 2^52
    // upwards a double has no fraction left, so 2^52 - 0.5 is the last one with a half.
    const double values[] = {0.0005,
                             -0.0005,
                             0.0015,
                             -0.0015,
                             0.0025,
                             1.0005,
                             -1.0005,
                             2.0625,
                             -2.0625,
                             0.0004999999999999999,
                             -0.0004999999999999999,
                             4.9e-324,
                             -4.9e-324,
                             -0.0,
                             1e-300,
                             9999.9995,
                             -99999.9995,
                             0x1p52 - 0.5,
                             -(0x1p52 - 0.5),
                             0x1p52,
                             0x1p53 + 2,
                             1e20,
                             -1.7976931348623157e308,
                             static_cast<double>(12.3456f),
                             static_cast<double>(-0.0005f)};
    for (const double value : values) {
        // The prefix shows that the call appends instead of replacing the buffer.
        std::string text = "X=";
        AppendCoord3(text, value);
        EXPECT_EQ(text, "X=" + FormatCoord3(value)) << value;
    }
    std::string text;
    // Three calls in a row add no separator. The first leaves an unsigned zero, the second exceeds
    // the width and goes in unpadded, and the third is an exact tie that rounds to the even digit,
    // 0.062.
    AppendCoord3(text, -0.0004);
    AppendCoord3(text, 4503599627370495.5);
    AppendCoord3(text, 0.0625);
    EXPECT_EQ(text, "   0.0004503599627370495.500   0.062");
}

}  // namespace
}  // namespace mivora
