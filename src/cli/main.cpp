/*
 * Turns one command line into one run of a registered command. CommandRegistrar objects fill the
 * table that Registry holds; main takes the global options out of the arguments, looks up the
 * command word and parses what remains by that command's own syntax. Only after that are the stop
 * signals, the program start and the console messages set up, in this order, so a mistyped line
 * ends with the usage text and nothing started.
 */
#include <cstdio>
#include <map>
#include <string>

#include "cli/command.h"
#include "cli/console_messages.h"
#include "core/event_log.h"
#include "core/program_dir.h"
#include "core/program_start.h"
#include "core/stop_signals.h"
#include "link/transport.h"

namespace mivora::cli {
namespace {

struct Command {
    const char* synopsis;
    const char* description;
    Syntax syntax;
    CommandFn fn;
};

std::map<std::string, Command>& Registry()
{
    // Built at the first call, so a registrar that runs during static initialisation of another
    // source finds the table ready, whatever order the sources are initialised in.
    static std::map<std::string, Command> registry;
    return registry;
}

std::string CommandUsage(const std::string& name, const Command& command)
{
    // An empty synopsis leaves the bare name, without a trailing blank.
    return *command.synopsis ? name + " " + command.synopsis : name;
}

int PrintUsage()
{
    std::fprintf(stderr, "usage: mivora-cli [--program-dir DIR] [--yes] COMMAND [options]\n");
    std::fprintf(stderr,
                 "  --program-dir DIR       program folder (default: $MIVORA_HOME, else the executable's folder when "
                 "it holds default.cfg, else $XDG_DATA_HOME/mivora)\n");
    std::fprintf(stderr, "  --yes                   answer OK to the program's questions\n");
    for (const auto& [name, command] : Registry())
        std::fprintf(stderr, "  %s\n      %s\n", CommandUsage(name, command).c_str(), command.description);
    return kExitUsage;
}

int GlobalUsageError(const std::string& error)
{
    std::fprintf(stderr, "mivora-cli: %s\n", error.c_str());
    return PrintUsage();
}

}  // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* synopsis, const char* description, Syntax syntax,
                                   CommandFn fn)
{
    // A second registration under the same name replaces the first.
    Registry()[name] = Command{synopsis, description, std::move(syntax), fn};
}

int UsageError(const char* name, const std::string& error)
{
    std::fprintf(stderr, "mivora-cli %s: %s\n", name, error.c_str());
    const auto command = Registry().find(name);
    // A name that is not in the table gets the error line alone.
    if (command != Registry().end())
        std::fprintf(stderr, "usage: mivora-cli [--program-dir DIR] [--yes] %s\n",
                     CommandUsage(command->first, command->second).c_str());
    return kExitUsage;
}

}  // namespace mivora::cli

int main(int argc, char** argv)
{
    using namespace mivora;
    using namespace mivora::cli;
    Args args(argv + 1, argv + argc);
    // The global options may stand before or after the command.
    bool programDirGiven = false, assumeYes = false;
    std::string programDir, unused, error;
    if (!TakeGlobalOption(args, {"--program-dir", true}, programDirGiven, programDir, error) ||
        !TakeGlobalOption(args, {"--yes", false}, assumeYes, unused, error))
        return GlobalUsageError(error);
    // Also reached when only global options were given, since those have been taken out by now.
    if (args.empty())
        return PrintUsage();
    const auto command = Registry().find(args.front());
    if (command == Registry().end())
        return GlobalUsageError("unknown command \"" + args.front() + "\"");
    CommandLine line;
    if (!ParseCommandLine(Args(args.begin() + 1, args.end()), command->second.syntax, line, error))
        return UsageError(command->first.c_str(), error);

    // Before any thread starts: ending signals become the operator's stop.
    InstallStopSignals(SendStopNow);
    StartProgram(FindProgramDir(programDir));
    InstallConsoleMessages(assumeYes);
    // Without a window, start-up ends here; the command's events are saved by the policy.
    TLog::Sys("Sys:System init End");
    int result = command->second.fn(line);
    // Signal 2 (SIGINT) gives exit code 130, the shells' convention for a process ended by a
    // signal.
    if (const int signo = StopSignalReceived())
        result = 128 + signo;  // stopped, whatever the work had reached
    TLog::Sys("Sys:End Mivora");
    // Comes after the last event, so that the end line is part of what is saved.
    TLog::SysSave();
    return result;
}
