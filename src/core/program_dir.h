#pragma once
// The program folder: default.cfg, Gcode.gcfg, Logs, CZHelp, Styles, the dump files.
#include <string>
#include <string_view>

namespace mivora {

// The folder of the running executable ("" when the system does not tell).
std::string ExecutableDir();

// Which folder is the program folder: the --program-dir value when given, else the
// MIVORA_HOME value when set, else the executable's folder. The result is absolute and
// has no trailing separator (the root stays "/").
std::string ResolveProgramDir(std::string_view optionValue, std::string_view homeValue, std::string_view exeDir);

// The same with MIVORA_HOME taken from the environment and the running executable.
std::string ResolveProgramDir(std::string_view optionValue);

}  // namespace mivora
