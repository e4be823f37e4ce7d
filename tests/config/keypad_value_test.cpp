/*
 * Checks the text functions behind the keypads: a typed expression is worked out or left as typed,
 * and delete removes one whole character.
 */
#include "config/keypad_value.h"

#include <gtest/gtest.h>

namespace mivora {
namespace {

TEST(KeypadValue, OkEvaluatesWhatTheParserAcceptsAndKeepsTheRest)
{
    // Operators work from left to right, so 1+2*3 is (1+2)*3 = 9.
    const struct {
        const char* typed;
        const char* result;
    } cases[] = {
        {"10/4", "2.5"}, {"2*3", "6"}, {"-5", "-5"}, {"1,5", "1.5"},   {"0.1", "0.1"},    {"", ""},
        {"5/0", "5/0"},  {"2*", "2*"}, {"+3", "+3"}, {"1..2", "1..2"}, {"12.50", "12.5"}, {"1+2*3", "9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumKeypadResult(c.typed), c.result) << c.typed;
}

// "Č" is two bytes in UTF-8; both must go.
TEST(KeypadValue, DeleteTakesTheLastCharacter)
{
    EXPECT_EQ(KeypadDelete("12.5"), "12.");
    EXPECT_EQ(KeypadDelete("7"), "");
    EXPECT_EQ(KeypadDelete(""), "");
    EXPECT_EQ(KeypadDelete("NÁSTROJ Č"), "NÁSTROJ ");
    EXPECT_EQ(KeypadDelete("Č"), "");
}

}  // namespace
}  // namespace mivora
