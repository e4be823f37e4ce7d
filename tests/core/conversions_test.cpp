/*
 * Pins down the edge cases of small conversion helpers: colours, ASCII case, bit arrays, booleans,
 * hex bytes, truncation and key=value lines. The tests are independent and share no state.
 */
#include "core/conversions.h"

#include <gtest/gtest.h>

#include <limits>

namespace mivora {
namespace {

TEST(Conversions, ColorToAlphaSwapsRedAndBlueAndMakesOpaque)
{
    // The lowest and third bytes trade places and the top byte becomes FF, so the AB of the last
    // case is dropped.
    EXPECT_EQ(ColorToAlpha(0x000000FFu), 0xFFFF0000u);
    EXPECT_EQ(ColorToAlpha(0x00123456u), 0xFF563412u);
    EXPECT_EQ(ColorToAlpha(0xAB000000u), 0xFF000000u);
}

TEST(Conversions, UpperAsciiTouchesOnlyAsciiLetters)
{
    // The accented letters are multi-byte characters and stay lower case, while the plain l and u
    // between them change.
    EXPECT_EQ(UpperAscii("abz-AZ09 žluť"), "ABZ-AZ09 žLUť");
}

TEST(Conversions, BitsAndWordsRoundTripAndOnlyOneSetsABit)
{
    // Index 0 is the lowest bit: 0x8005 has bits 0, 2 and 15 set.
    const TBits16 bits = WordToBits(0x8005);
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], 0);
    EXPECT_EQ(bits[2], 1);
    EXPECT_EQ(bits[15], 1);
    EXPECT_EQ(BitsToWord(bits), 0x8005);

    TBits16 odd{};
    odd[3] = 2;  // not exactly 1: the bit stays clear
    odd[4] = 1;
    EXPECT_EQ(BitsToWord(odd), 0x0010);
}

TEST(Conversions, BooleanText)
{
    EXPECT_EQ(BoolToText(true), "true");
    EXPECT_EQ(BoolToText(false), "false");
    EXPECT_TRUE(TextToBool("TRUE"));
    EXPECT_TRUE(TextToBool("tRuE"));
    EXPECT_FALSE(TextToBool(" true"));
    EXPECT_FALSE(TextToBool("1"));
}

TEST(Conversions, ByteToHexIsTwoUpperCaseDigits)
{
    EXPECT_EQ(ByteToHex(0), "00");
    EXPECT_EQ(ByteToHex(0x0A), "0A");
    EXPECT_EQ(ByteToHex(0xF3), "F3");
}

TEST(Conversions, TruncToIntCutsTheDecimalText)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // For 0.57 * 100 a plain cast would give 56, and for NaN or values outside int32_t it would be
    // undefined. Here out-of-range values stop at the nearer limit and NaN gives 0.
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {7.9, 7},
        {-2.7, -2},
        {0.0, 0},
        {0.0001, 0},
        {0.57 * 100, 57},  // 56.99999999999999 reads 57 at 15 digits
        {999999999999999.0, kMax},
        {2147483647.9, kMax},
        {-2147483648.5, kMin},
        {1e300, kMax},
        {-1e300, kMin},
        {std::numeric_limits<double>::infinity(), kMax},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e-20, 0},
        {123456.0, 123456},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TruncToInt(c.value), c.expected) << c.value;
}

TEST(Conversions, SplitKeyValueNeedsAnEqualsSignAfterTheFirstCharacter)
{
    std::string key;
    std::string value = "kept";
    // Only the key is trimmed; the value keeps its blanks.
    EXPECT_TRUE(SplitKeyValue(" Key = value ", key, value));
    EXPECT_EQ(key, "Key");
    EXPECT_EQ(value, " value ");

    // The first equals sign splits the line, and later ones belong to the value.
    EXPECT_TRUE(SplitKeyValue("a=b=c", key, value));
    EXPECT_EQ(key, "a");
    EXPECT_EQ(value, "b=c");

    // The preset text shows that a failed split leaves value alone, while key still receives the
    // trimmed line.
    value = "kept";
    EXPECT_FALSE(SplitKeyValue("=x", key, value));
    EXPECT_EQ(key, "=x");
    EXPECT_EQ(value, "kept");

    EXPECT_FALSE(SplitKeyValue("  [Section]\r", key, value));
    EXPECT_EQ(key, "[Section]");
    EXPECT_EQ(value, "kept");
}

}  // namespace
}  // namespace mivora
