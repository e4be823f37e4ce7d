#pragma once
// The link settings the service commands (connect, detect, send) work with: the
// defaults, the program folder's parameter file over them, and the command line over
// both (--com N, --baud INDEX, --checksum on|off).
#include <vector>

#include "cli/command.h"

namespace mivora::cli {

inline constexpr const char* kLinkOptionsUsage = "[--com N] [--baud 0..8] [--checksum on|off]";

// The three options, for a command's syntax.
std::vector<OptionSpec> LinkOptions();

// False (with the reason and the command's usage on standard error) when an option's
// value is not usable.
bool LoadLinkSettings(const char* command, const CommandLine& line);

}  // namespace mivora::cli
