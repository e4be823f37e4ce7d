// The dumps' own coordinate writer must give exactly the general writer's text.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "core/format.h"
#include "nc/coord_text.h"
#include "nc/dump_file.h"

namespace mivora::test {
namespace {

// Each call fills a fresh text, so the result holds the characters of this one value and nothing
// left from an earlier call.
std::string Fast(double value)
{
    DumpText text;
    DumpLine(text).Coord(value);
    return text.Text();
}

TEST(CoordText, SameTextAsTheGeneralWriter)
{
    // Gathers the places where two writers could part: signed zero, negatives that round to zero,
    // values at or close to halfway between two thousandths, a carry that adds a digit (99999.9995
    // lies next to 100000.000), both sides of 2^31, and values that are huge, tiny or not finite.
    const double edges[] = {0.0,
                            -0.0,
                            -0.0004,
                            -0.0005,
                            0.0005,
                            0.0015,
                            0.0025,
                            -9999.0,
                            1234.5675,
                            99999.9995,
                            -99999.9995,
                            1e7,
                            0x1p31 - 1,
                            -0x1p31 + 1,
                            0x1p31,
                            -0x1p31,
                            1e300,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (const double value : edges)
        EXPECT_EQ(Fast(value), FormatCoord3(value)) << value;
    std::mt19937_64 random(5);
    for (int i = 0; i < 200000; ++i) {
        // Coordinates as floats and as doubles, and any bit pattern at all.
        const double scale = std::pow(10.0, static_cast<int>(random() % 12) - 4);
        // The exponent runs from -4 to 7: a remainder of 0 scales by 0.0001, one of 11 by
        // 10000000. The remainder is made an int before 4 is taken off, as an unsigned one would
        // wrap below zero.
        const double value = std::uniform_real_distribution<double>(-1, 1)(random) * scale;
        const double asFloat = static_cast<float>(value);
        const double anyBits = std::bit_cast<double>(random());
        for (const double v : {value, asFloat, anyBits})
            ASSERT_EQ(Fast(v), FormatCoord3(v)) << v;
    }
}

}  // namespace
}  // namespace mivora::test
