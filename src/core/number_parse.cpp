/*
 * Turns operator text into a number without throwing on bad input. ParseNumber normalises the
 * text, Evaluate splits it at operators and folds the operands from left to right, and the sign
 * rule is checked last. A failure travels up as an empty optional, so the caller's Value is
 * written in one place, after every check has passed. The functions share no state.
 */
#include "core/number_parse.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "core/message_port.h"

namespace mivora {
namespace {

bool IsOperator(char c)
{
    return c == '+' || c == '-' || c == '*' || c == '/';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A sign that follows the E of a number ("1E-5", "2.5e+3") is the exponent's, so the
// parameter file's exponent form reads back.
bool IsExponentSign(std::string_view text, size_t i)
{
    // The length test comes first because it guards the look-back to text[i - 2]. The E must
    // follow a digit or a point.
    return i >= 2 && (text[i] == '+' || text[i] == '-') && (text[i - 1] == 'E' || text[i - 1] == 'e') &&
           (IsDigit(text[i - 2]) || text[i - 2] == '.');
}

// Searches from an index and skips exponent signs: in "1E-5*2" the result is 4, the "*", not the
// "-" at 2.
size_t NextOperator(std::string_view text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i)
        if (IsOperator(text[i]) && !IsExponentSign(text, i))
            return i;
    return std::string_view::npos;
}

// Digits with at most one point and at least one digit, then an optional exponent. No
// sign (signs are operators here), no hexadecimal, no "inf" or "nan".
bool IsDecimal(std::string_view text)
{
    size_t i = 0;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i)
            ++digits;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // the empty text fail.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        // An E without digits after it, as in "1E" or "1E+", is refused.
        if (i == start)
            return false;
    }
    return i == text.size();
}

std::optional<double> Operand(std::string_view text)
{
    if (!IsDecimal(text))
        return std::nullopt;
    // from_chars takes no "+" in the exponent of a number that is otherwise fine.
    std::string plain(text);
    // IsDecimal has passed, so a "+" can only be the exponent's and there is at most one: "1E+5"
    // becomes "1E5".
    if (const size_t plus = plain.find("+"); plus != std::string::npos)
        plain.erase(plus, 1);
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // "1E999" has a valid form but is out of range for a double and fails here.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> Apply(double left, char op, double right)
{
    switch (op) {
        case '+':
            return left + right;
        case '-':
            return left - right;
        case '*':
            return left * right;
        default:
            // Operands carry no sign of their own, so right is not negative here and the test
            // catches zero and tiny divisors.
            if (right < 0.000001)
                return std::nullopt;
            return left / right;
    }
}

// Leading blanks are skipped, the text ends at the next blank, "," is a decimal point.
std::string Normalised(std::string_view text)
{
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    size_t end = start;
    while (end < text.size() && !IsBlank(text[end]))
        ++end;
    std::string copy(text.substr(start, end - start));
    for (char& c : copy)
        if (c == ',')
            c = '.';
    return copy;
}

std::optional<double> Evaluate(std::string text)
{
    // The added zero turns a leading minus into a subtraction: "-2*3" becomes "0-2*3", evaluated
    // as (0-2)*3 = -6.
    if (text.starts_with('-'))
        text.insert(0, "0");
    size_t op = NextOperator(text, 0);
    std::optional<double> value = Operand(std::string_view(text).substr(0, op));
    while (value && op != std::string::npos) {
        const size_t next = NextOperator(text, op + 1);
        // A trailing operator as in "5+" gives an empty operand, which Operand refuses; substr
        // still accepts a start equal to the length.
        const auto right = Operand(
            std::string_view(text).substr(op + 1, next == std::string::npos ? std::string::npos : next - op - 1));
        if (!right)
            return std::nullopt;
        value = Apply(*value, text[op], *right);
        op = next;
    }
    // Operands are finite but their combination may overflow, as 1E308*10 does. An infinite
    // intermediate value cannot become finite again, so one check at the end is enough.
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

bool SignAccepted(double value, int sign)
{
    // Zero passes under either sign rule.
    return !(sign > 0 && value < 0) && !(sign < 0 && value > 0);
}

}  // namespace

// Unlike NextOperator this also counts an exponent's sign: "1E-5" gives 3.
int FirstOperatorPos(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (IsOperator(text[i]))
            return static_cast<int>(i) + 1;
    return 0;
}

bool ParseNumber(std::string_view Text, int Sign, bool ShowMessage, double& Value)
{
    const std::optional<double> result = Evaluate(Normalised(Text));
    if (result && SignAccepted(*result, Sign)) {
        Value = *result;
        return true;
    }
    // Shows the text as it was entered, not the normalised copy.
    if (ShowMessage)
        ShowPlainMessage("Spatne cislo:" + std::string(Text));
    return false;
}

}  // namespace mivora
