#pragma once
// The program folder: default.cfg, Gcode.gcfg, Logs, CZHelp, Styles, the dump files.
//
// Which folder, first match wins:
//   1. --program-dir DIR;
//   2. the MIVORA_HOME environment variable;
//   3. the executable's folder when it holds default.cfg and may be written: a portable
//      station (unpacked anywhere, or the build tree) keeps its files beside it;
//   4. $XDG_DATA_HOME/mivora (~/.local/share/mivora when unset): an installed station,
//      whose executable's folder (/usr/bin) is not the operator's to write. That folder
//      is made at the first start from the shipped files (core/program_dir_setup.h).
#include <string>
#include <string_view>

#include "core/program_dir_setup.h"

namespace mivora {

// The folder of the running executable ("" when the system does not tell).
std::string ExecutableDir();

// Whether a folder is a portable station's: it holds default.cfg and may be written.
bool IsPortableProgramDir(const std::string& dir);

enum class ProgramDirSource { Option, Environment, Portable, UserData };

// What the choice reads from the process: the environment and the running executable.
struct ProgramDirEnvironment {
    std::string home;      // MIVORA_HOME
    std::string dataHome;  // XDG_DATA_HOME
    std::string userHome;  // HOME (or the account's home folder)
    std::string exeDir;    // the executable's folder
};

// This process's environment.
ProgramDirEnvironment CurrentProgramDirEnvironment();

struct ProgramDirStart {
    std::string dir;  // absolute, without trailing separator (the root stays "/")
    ProgramDirSource source = ProgramDirSource::Portable;
    std::string shippedDir;  // where the user's folder was filled from ("" when not looked for)
    ProgramDirSetup setup;   // what making the user's folder did
};

// Chooses the program folder for the --program-dir value (empty when not given) and, when
// it is the user's folder, makes it and adds the shipped files it lacks.
ProgramDirStart FindProgramDir(std::string_view optionValue, const ProgramDirEnvironment& environment);

// The same for this process.
ProgramDirStart FindProgramDir(std::string_view optionValue);

// Only the folder (for a tool that needs nothing else, such as the simulator).
std::string ResolveProgramDir(std::string_view optionValue);

// How the start-up log names the reason for the folder.
const char* ProgramDirSourceName(ProgramDirSource source);

}  // namespace mivora
