#pragma once
// The fixed-point texts of the operator display and the logs. Rounding is that of the
// exact binary value, ties to even, and the texts never depend on the process locale.
#include <string>

namespace mivora {

// The standard coordinate text: 3 decimals, "-0.000" written "0.000", spaces in front up
// to 8 characters ("  12.346").
std::string FormatCoord3(double value);
// FormatCoord3 appended to out, for writers of long texts that make no string per number.
void AppendCoord3(std::string& out, double value);

// The same with 4 decimals, padded to 9 characters.
std::string FormatCoord4(double value);

// 12 decimals with the trailing zeros removed, keeping one digit after the point
// ("1.5", "10.0", "0.0"); a value that rounds to zero is "0.0", never "-0.0".
std::string FormatTrimmed(double value);

}  // namespace mivora
