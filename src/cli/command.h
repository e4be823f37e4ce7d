#pragma once
// Subcommands of mivora-cli. A cmd_*.cpp file registers its command with a static
// CommandRegistrar; main() dispatches on the first argument. Before a command runs, main
// has resolved the program folder (RGlob.ProgramDir, from the global --program-dir
// option, MIVORA_HOME or the executable's folder), started the event log and installed
// the console as the message port's presenter, and has read the command's arguments
// against its syntax: a command only runs with a command line it accepts. The global
// options (--program-dir DIR, --yes) are taken out of the arguments a command receives.
#include "cli/command_line.h"

namespace mivora::cli {

using CommandFn = int (*)(const CommandLine& line);

struct CommandRegistrar {
    // synopsis: the arguments and options after the name; description: what the command does.
    CommandRegistrar(const char* name, const char* synopsis, const char* description, Syntax syntax, CommandFn fn);
};

// Exit code of a command line that is not accepted.
inline constexpr int kExitUsage = 2;

// Prints "mivora-cli: <error>" and the command's usage line to standard error; returns kExitUsage.
int UsageError(const char* name, const std::string& error);

}  // namespace mivora::cli
