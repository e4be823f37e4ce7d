#pragma once
// The one tolerant number parser for operator entries, the parameter file and the G-code
// settings.
#include <string_view>

namespace mivora {

// 1-based position of the first "+", "-", "*" or "/" in the text; 0 when there is none.
int FirstOperatorPos(std::string_view text);

// Reads a number or a chain of numbers joined by + - * / evaluated from left to right
// without precedence ("1+2*3" is 9). "," counts as a decimal point; the text ends at its
// first blank ("25.4 mm" is 25.4); a leading "-" negates ("-5"), a leading "+" or an
// empty operand ("2*-3") fails, and so does a divisor below 0.000001. A sign right
// after the E of an exponent belongs to the number ("1E-5").
// Sign rule: > 0 refuses a negative result, < 0 a positive one, 0 accepts any.
// On failure Value is left unchanged and, with ShowMessage, the plain message box shows
// "Spatne cislo:" followed by the text; only the window thread may ask for that.
bool ParseNumber(std::string_view Text, int Sign, bool ShowMessage, double& Value);

}  // namespace mivora
