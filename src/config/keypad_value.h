#pragma once
// The value line of the touch keypads: what their keys and OK do to it.
#include <string>
#include <string_view>

namespace mivora {

// The delete key: the last character goes (a whole UTF-8 character); an empty value stays empty.
std::string KeypadDelete(std::string_view value);

// OK of the numeric keypad: a value the number parser accepts (any sign) becomes its
// result as the parameter file writes reals ("2*3" gives "6", "10/4" gives "2.5"); any
// other value is kept as typed, for the edit's own rules to refuse.
std::string NumKeypadResult(const std::string& value);

}  // namespace mivora
