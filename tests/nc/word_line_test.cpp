// Reading words from an NC line: which text a word takes, what is left, and the value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "nc/word_line.h"

namespace mivora {
namespace {

// The value counts only when converts is true; the zeros in the refused rows are never compared.
struct NumberCase {
    const char* text;
    bool converts;
    double value;
};

TEST(ConvertWordNumber, AcceptsOnlySignDigitsAndOnePoint)
{
    // At least one digit is needed, on either side of the point, so "53." and ".5" convert while
    // "-." does not. A minus may only come first, and a plus or an exponent is refused.
    const NumberCase cases[] = {
        {"5", true, 5},
        {"-2.5", true, -2.5},
        {"53.", true, 53},
        {".5", true, 0.5},
        {"-.25", true, -0.25},
        {"007", true, 7},
        {"0.000", true, 0},
        {"", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"-.", false, 0},
        {"1-2", false, 0},
        {"1..5", false, 0},
        {"--1", false, 0},
        {"1.2.3", false, 0},
        {"+5", false, 0},
        {"1e5", false, 0},
        {"12345678901234567890123", true, 12345678901234567890123.0},
        {"0.00000000000000000000000000001", true, 1e-29},
    };
    for (const NumberCase& c : cases) {
        // No row expects -1, so a call that returns true without storing a result fails even where
        // 0 is expected.
        double value = -1;
        EXPECT_EQ(ConvertWordNumber(c.text, value), c.converts) << c.text;
        if (c.converts) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ConvertWordNumber, TooLargeForADoubleDoesNotConvert)
{
    double value = 0;
    // The two ends of the range differ: 400 nines exceed the largest double, about 1.8e308, and
    // are refused, while 1e-401 lies below the smallest one and converts to 0.
    EXPECT_FALSE(ConvertWordNumber(std::string(400, '9'), value));
    EXPECT_TRUE(ConvertWordNumber("0." + std::string(400, '0') + "1", value));
    EXPECT_EQ(value, 0.0);
}

// The value must be the double nearest to the text, as the C library reads it.
TEST(ConvertWordNumber, GivesTheNearestDouble)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> digit(0, 9), length(1, 22), sign(0, 1);
    for (int i = 0; i < 20000; ++i) {
        std::string text = sign(random) ? "-" : "";
        // The remainder gives 0 to 7 whole digits, so some texts start with the point. The
        // fraction has 1 to 22, so a digit is present in every text and each must convert.
        const int whole = length(random) % 8;
        const int fraction = length(random);
        for (int k = 0; k < whole; ++k)
            text += static_cast<char>('0' + digit(random));
        text += '.';
        for (int k = 0; k < fraction; ++k)
            text += static_cast<char>('0' + digit(random));
        double value = 0;
        ASSERT_TRUE(ConvertWordNumber(text, value)) << text;
        ASSERT_EQ(value, std::strtod(text.c_str(), nullptr)) << text;
    }
}

struct WordCase {
    const char* line;  // as prepared: upper case, one trailing space
    char letter;
    bool converts;
    double value;
    const char* rest;
};

TEST(ReadWordValue, TakesLetterSpacesAndNumberRun)
{
    // The number run is taken even when it does not convert: "X1-2 Y3" loses "X1-2" and keeps " Y3
    // ". A plus is not part of a run, so "X+5" loses just the letter. Without the letter the line
    // stays whole.
    const WordCase cases[] = {
        {"G1 X10 Y2", 'X', true, 10, "G1  Y2 "},
        {"X  -1.5Y2", 'X', true, -1.5, "Y2 "},
        {"G1 X10", 'Y', false, 0, "G1 X10 "},
        {"X1-2 Y3", 'X', false, 0, " Y3 "},
        {"X+5", 'X', false, 0, "+5 "},
        {"X", 'X', false, 0, ""},
        {"G1 X", 'X', false, 0, "G1 "},
        {"X5X6", 'X', true, 5, "X6 "},
        {"AX1", 'X', true, 1, "A "},
    };
    for (const WordCase& c : cases) {
        WordLine line;
        // Load adds the trailing space that the expected rests end with.
        line.Load(c.line);
        double value = 0;
        EXPECT_EQ(ReadWordValue(c.letter, line, value), c.converts) << c.line;
        if (c.converts) {
            EXPECT_EQ(value, c.value) << c.line;
        }
        EXPECT_EQ(line.View(), c.rest) << c.line;
    }
}

TEST(WordLine, LoadCutsTheCommentAndUpperCasesTheCode)
{
    WordLine line;
    // The result counts the code before the comment, here "g1 x5 " with 6 characters; the space
    // added after it is not counted, so the view has 7.
    EXPECT_EQ(line.Load("g1 x5 (cut; here)"), 6);
    EXPECT_EQ(line.View(), "G1 X5  ");
    EXPECT_EQ(line.Load("m3;é"), 2);
    EXPECT_EQ(line.View(), "M3 ");
    // The limit applies to the code alone: a full-length line still loads with a comment behind
    // it, and one more character of code gives -1.
    EXPECT_EQ(line.Load(std::string(WordLine::kMaxLength, 'x') + ";comment"), WordLine::kMaxLength);
    EXPECT_EQ(line.Load(std::string(WordLine::kMaxLength + 1, 'x')), -1);
}

TEST(WordLine, TrimKeepsOneTrailingSpace)
{
    WordLine line;
    line.Load("\t G1 X5\t");
    line.Trim();
    EXPECT_EQ(line.View(), "G1 X5 ");
    // A line of nothing but blanks trims to empty, without the one trailing space.
    line.Load("  \t ");
    line.Trim();
    EXPECT_TRUE(line.empty());
}

TEST(WordLine, GPositionsFollowTheChanges)
{
    WordLine line;
    line.Load("G90 G1 X5");
    EXPECT_EQ(std::vector<int16_t>(line.GPositions().begin(), line.GPositions().end()), (std::vector<int16_t>{0, 4}));
    // This removes "G90 ", so the G of "G1" moves from offset 4 to 0 and the list must follow.
    line.Erase(0, 4);
    EXPECT_EQ(std::vector<int16_t>(line.GPositions().begin(), line.GPositions().end()), (std::vector<int16_t>{0}));
}

}  // namespace
}  // namespace mivora
