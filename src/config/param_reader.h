#pragma once
#include <string_view>

namespace mivora {

// Applies one line of a machine parameter file to the model. The line is upper-cased
// (ASCII letters) and split at its first "="; the key, trimmed, is looked up without
// regard to case and its reading rule applied. A value the rule refuses, an unknown key,
// a section header or an empty line changes nothing.
void ApplyMachineParamLine(std::string_view line);

}  // namespace mivora
