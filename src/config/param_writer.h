#pragma once
#include <string>

namespace mivora {

// The whole machine parameter file for the current state, as it is saved: every section
// in order with its header, each key once, an empty line after every section but the
// last, every line (the last one included) ending in CR LF.
std::string MachineParamText();

}  // namespace mivora
