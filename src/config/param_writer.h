#pragma once
#include <cstdint>
#include <string>

#include <variant>
#include "core/machine_types.h"

namespace mivora {

// The whole machine parameter file for the current state, as it is saved: every section
// in order with its header, each key once, an empty line after every section but the
// last, every line (the last one included) ending in CR LF.
std::string MachineParamText();

// A colour as the file writes it: the TColor as a signed decimal ("-1", never 4294967295).
std::string ColorText(TColor color);

// A field's value as the file writes it (visit a ParamField with it). The only unsigned
// 32-bit fields are colours.
struct FieldValueText {
    std::string operator()(std::monostate) const;
    std::string operator()(const bool* v) const;
    std::string operator()(const char* v) const;
    std::string operator()(const uint8_t* v) const;
    std::string operator()(const int32_t* v) const;
    std::string operator()(const uint32_t* v) const;
    std::string operator()(const float* v) const;
    std::string operator()(const double* v) const;
    std::string operator()(const std::string* v) const;
};

}  // namespace mivora
