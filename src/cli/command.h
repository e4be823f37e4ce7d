#pragma once
// Subcommands of mivora-cli. A cmd_*.cpp file registers its command with a static
// CommandRegistrar; main() dispatches on the first argument. Before a command runs, main
// has resolved the program folder (RGlob.ProgramDir, from the global --program-dir
// option, MIVORA_HOME or the executable's folder), started the event log and installed
// the console as the message port's presenter. The global options (--program-dir DIR,
// --yes) are taken out of the arguments a command receives.
#include <string>
#include <vector>

namespace mivora::cli {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args);

struct CommandRegistrar {
    CommandRegistrar(const char* name, const char* usage, CommandFn fn);
};

// Value of "--name VALUE" in args, or fallback.
std::string OptionValue(const Args& args, const std::string& name, const std::string& fallback = {});
bool HasFlag(const Args& args, const std::string& name);

}  // namespace mivora::cli
