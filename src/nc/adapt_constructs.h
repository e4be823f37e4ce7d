#pragma once
// What the adaptation refuses on a line: the constructs the station would read as something
// else (subroutines, variables, controller commands, machine coordinates, other origins,
// compensation, other feed modes, rotary axes, codes it does not know).
#include <optional>
#include <string>

#include "nc/adapt_line.h"
#include "nc/gcode_config.h"

namespace mivora {

struct ConstructFault {
    std::string Construct;  // as the operator finds it in the file: "G28", "G43 H", "#", "T0"
    std::string Why;        // Czech
};

std::optional<ConstructFault> RefusedConstruct(const SourceLine& line, const RConfig& config);

// The Czech reason of a construct found while splitting a line ("#", "$", "text", …).
std::string SplitFaultWhy(const std::string& construct);

// The text of a G or M code number: 2, 17, 91.1.
std::string CodeText(double value);

}  // namespace mivora
