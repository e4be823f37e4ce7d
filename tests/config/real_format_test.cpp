#include "config/real_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace mivora {
namespace {

TEST(FormatReal, WritesTheParameterFileForms)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {150, "150"},
        {0, "0"},
        {-0.0, "0"},
        {-50, "-50"},
        {0.5, "0.5"},
        {0.001, "0.001"},
        {0.2f, "0.200000002980232"},  // a Single widened to double
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},  // 15 digits hide the binary noise
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.0001, "0.0001"},  // exponent -4 is still positional
        {0.00012345, "0.00012345"},
        {0.00001, "1E-5"},  // below -4: exponent form
        {-0.000015, "-1.5E-5"},
        {1.5e20, "1.5E20"},
        {1e15, "1E15"},                          // 15 and above: exponent form
        {123456789012345.0, "123456789012345"},  // exponent 14: positional
        {999999999999999.5, "1E15"},             // rounding carries into the exponent
        {100000000000000.5, "100000000000000"},  // exact tie, to the even digit
        {100000000000001.5, "100000000000002"},  // exact tie, to the even digit
        {4868663, "4868663"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {5e-324, "4.94065645841247E-324"},
        {1.7976931348623157e308, "1.79769313486232E308"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatReal(c.value), c.text) << c.text;
}

// The digits must be the correctly rounded ones of the exact binary value; the C library's
// %.14e conversion is an independent witness of that.
TEST(FormatReal, DigitsMatchAnExactConversionForRandomValues)
{
    std::mt19937_64 rng(12345);
    std::uniform_int_distribution<uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        uint64_t raw = bits(rng);
        double v;
        std::memcpy(&v, &raw, sizeof v);
        if (!std::isfinite(v) || v == 0)
            continue;
        char ref[64];
        std::snprintf(ref, sizeof ref, "%.14e", std::fabs(v));
        std::string text = FormatReal(v);
        // Both spell the same number once read back at full precision.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v < 0 ? -std::strtod(ref, nullptr) : std::strtod(ref, nullptr))
            << text << " vs " << ref;
    }
}

TEST(FormatReal, ReadsBackToTheSameTextAfterOneRound)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    for (int i = 0; i < 5000; ++i) {
        std::string once = FormatReal(dist(rng));
        EXPECT_EQ(FormatReal(std::strtod(once.c_str(), nullptr)), once);
    }
}

}  // namespace
}  // namespace mivora
