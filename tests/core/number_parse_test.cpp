/*
 * Checks the parser for numbers typed by an operator, which accepts a decimal comma, a trailing
 * unit and simple arithmetic. ParseNumber returns whether the text was accepted, writes the result
 * only then, and on request reports a refusal through the message port. The table covers accepted
 * forms first and refused ones after them.
 */
#include "core/number_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/message_port.h"
#include "core/recording_presenter.h"

namespace mivora {
namespace {

TEST(NumberParse, FirstOperatorPosIsOneBased)
{
    // Zero means that no operator was found, which is why positions have to start at 1.
    EXPECT_EQ(FirstOperatorPos("12"), 0);
    EXPECT_EQ(FirstOperatorPos("-5"), 1);
    EXPECT_EQ(FirstOperatorPos("2*3"), 2);
    EXPECT_EQ(FirstOperatorPos("10/4"), 3);
    // ParseNumber therefore has to recognise an exponent itself: the table below expects 1E-5 to
    // be one number, not a subtraction.
    EXPECT_EQ(FirstOperatorPos("1E-5"), 3);  // the plain search knows no exponents
}

// A sign of 1 refuses negative results, -1 refuses positive ones and 0 takes both. The value zero
// is accepted with either restriction.
struct ParseCase {
    const char* text;
    int sign;
    std::optional<double> expected;  // empty: refused
};

TEST(NumberParse, Cases)
{
    // Evaluation runs from left to right, so 1+2*3 is 3*3 = 9. A divisor as small as 0.0000001 is
    // refused like zero, and so is a result too large for a double, whether typed or computed.
    const ParseCase cases[] = {
        {"1+2*3", 0, 9},  // left to right, no precedence
        {"-5", 0, -5},
        {"2,5", 0, 2.5},
        {"25.4 mm", 0, 25.4},
        {"  25.4", 0, 25.4},
        {"25.4\r", 0, 25.4},
        {"10/4", 0, 2.5},
        {"-5*2", 0, -10},
        {"3-5", 0, -2},
        {"1.", 0, 1},
        {".5", 0, 0.5},
        {"0", 1, 0},
        {"0", -1, 0},
        {"-1", -1, -1},
        {"1E-5", 0, 1e-5},
        {"1e-5", 1, 1e-5},
        {"1.5E20", 0, 1.5e20},
        {"2.5E+3", 0, 2500},
        {"1E-5+1", 0, 1.00001},
        {"2*1E-2", 0, 0.02},
        {"1/0", 0, std::nullopt},
        {"1/0.0000001", 0, std::nullopt},
        {"-1", 1, std::nullopt},
        {"1", -1, std::nullopt},
        {"+5", 0, std::nullopt},
        {"2*-3", 0, std::nullopt},
        {"--5", 0, std::nullopt},
        {"-", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"   ", 0, std::nullopt},
        {"abc", 0, std::nullopt},
        {"1..2", 0, std::nullopt},
        {"1.2.3", 0, std::nullopt},
        {"1E", 0, std::nullopt},
        {"E-5", 0, std::nullopt},
        {"inf", 0, std::nullopt},
        {"nan", 0, std::nullopt},
        {"0x10", 0, std::nullopt},
        {"1e400", 0, std::nullopt},
        {"1e300*1e300", 0, std::nullopt},
        {"5*", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        // An unlikely starting value shows afterwards whether a refused text touched the output.
        double value = -777;
        const bool ok = ParseNumber(c.text, c.sign, false, value);
        EXPECT_EQ(ok, c.expected.has_value()) << '"' << c.text << '"';
        // Both conditions are needed: without an expected value there is nothing to compare with,
        // and after a wrong refusal the value would only repeat the failure.
        if (c.expected && ok) {
            EXPECT_DOUBLE_EQ(value, *c.expected) << '"' << c.text << '"';
        }
        if (!ok) {
            EXPECT_EQ(value, -777) << "a refused text must leave the value alone: " << c.text;
        }
    }
}

TEST(NumberParse, RefusalShowsTheUnchangedTextOnlyWhenAsked)
{
    auto presenter = std::make_shared<RecordingPresenter>();
    SetMsgPresenter(presenter);
    double value = 0;
    // Without the request flag the refusal is reported by the return value alone.
    EXPECT_FALSE(ParseNumber("2,5x", 0, false, value));
    EXPECT_TRUE(presenter->PlainMessages().empty());
    EXPECT_FALSE(ParseNumber("2,5x", 0, true, value));
    EXPECT_TRUE(ParseNumber("2,5", 0, true, value));
    // The test's own pointer keeps the recording alive after the port has let go of the presenter.
    ResetMsgPort();
    // The comma is still a comma in the message, so the parser must not change the text it shows.
    EXPECT_EQ(presenter->PlainMessages(), std::vector<std::string>{"Spatne cislo:2,5x"});
    EXPECT_TRUE(presenter->Messages().empty());
}

}  // namespace
}  // namespace mivora
