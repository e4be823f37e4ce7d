#include "config/real_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace mivora {
namespace {

constexpr int kSignificantDigits = 15;

// Decimal digits d1 d2 ... (no trailing zeros) and exponent e of value = d1.d2... * 10^e.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// to_chars with a precision rounds the exact binary value, ties to even, so the digits
// are the ones a correct decimal conversion gives.
Decimal ToDecimal(double magnitude)
{
    char buf[64];
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, kSignificantDigits - 1);
    std::string_view text(buf, static_cast<size_t>(end - buf));  // d.dddddddddddddde[+-]xx
    size_t e = text.find('e');
    Decimal d;
    d.digits.push_back(text[0]);
    d.digits.append(text.substr(2, e - 2));
    d.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

std::string Scientific(const Decimal& d)
{
    std::string s(1, d.digits[0]);
    if (d.digits.size() > 1)
        s += "." + d.digits.substr(1);
    return s + "E" + std::to_string(d.exponent);
}

std::string Positional(const Decimal& d)
{
    if (d.exponent < 0)
        return "0." + std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    size_t integerDigits = static_cast<size_t>(d.exponent) + 1;
    if (d.digits.size() <= integerDigits)
        return d.digits + std::string(integerDigits - d.digits.size(), '0');
    return d.digits.substr(0, integerDigits) + "." + d.digits.substr(integerDigits);
}

}  // namespace

std::string FormatReal(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";  // also -0: a sign on zero would only confuse the sign rules of the reader
    Decimal d = ToDecimal(std::fabs(value));
    std::string text = d.exponent < -4 || d.exponent >= kSignificantDigits ? Scientific(d) : Positional(d);
    return value < 0 ? "-" + text : text;
}

}  // namespace mivora
