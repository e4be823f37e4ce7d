#pragma once
#include <string>

namespace mivora {

// A real value as the machine parameter file writes it: at most 15 significant digits,
// taken from the exact binary value rounded half to even, trailing zeros dropped, "." as
// the decimal point; the exponent form (1E-5, 1.5E20) only when the decimal exponent is
// below -4 or at least 15. A Single is passed widened, so 0.2f gives 0.200000002980232.
// Not-a-number and infinities are written NAN, INF and -INF.
std::string FormatReal(double value);

}  // namespace mivora
