#include "cli/command.h"
#include "cli/console_messages.h"
#include "core/event_log.h"
#include "core/program_dir.h"
#include "core/program_start.h"
#include "core/stop_signals.h"
#include "link/transport.h"

#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace mivora::cli {
namespace {

struct Command {
    const char* usage;
    CommandFn fn;
};

std::map<std::string, Command>& Registry()
{
    static std::map<std::string, Command> registry;
    return registry;
}

int PrintUsage()
{
    std::fprintf(stderr, "usage: mivora-cli [--program-dir DIR] [--yes] COMMAND [options]\n");
    std::fprintf(stderr,
                 "  --program-dir DIR       program folder (default: $MIVORA_HOME, else the executable's folder)\n");
    std::fprintf(stderr, "  --yes                   answer OK to the program's questions\n");
    for (const auto& [name, command] : Registry())
        std::fprintf(stderr, "  %s\n", command.usage);
    return 2;
}

// Removes "--name VALUE" or "--name=VALUE" from args. Empty optional: not given; a name
// without its value is reported through `missing`.
std::optional<std::string> TakeOption(Args& args, const std::string& name, bool& missing)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size()) {
                missing = true;
                return std::nullopt;
            }
            std::string value = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            return value;
        }
        if (args[i].starts_with(name + "=")) {
            std::string value = args[i].substr(name.size() + 1);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            return value;
        }
    }
    return std::nullopt;
}

bool TakeFlag(Args& args, const std::string& name)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

}  // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* usage, CommandFn fn)
{
    Registry()[name] = Command{usage, fn};
}

std::string OptionValue(const Args& args, const std::string& name, const std::string& fallback)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name)
            return args[i + 1];
    return fallback;
}

bool HasFlag(const Args& args, const std::string& name)
{
    for (const auto& a : args)
        if (a == name)
            return true;
    return false;
}

}  // namespace mivora::cli

int main(int argc, char** argv)
{
    using namespace mivora;
    using namespace mivora::cli;
    Args args(argv + 1, argv + argc);
    bool missingValue = false;
    const std::optional<std::string> programDirOption = TakeOption(args, "--program-dir", missingValue);
    const bool assumeYes = TakeFlag(args, "--yes");
    if (missingValue || args.empty() || (programDirOption && programDirOption->empty()))
        return PrintUsage();
    const auto command = Registry().find(args.front());
    if (command == Registry().end())
        return PrintUsage();

    // Before any thread starts: ending signals become the operator's stop.
    InstallStopSignals(SendStopNow);
    StartProgram(ResolveProgramDir(programDirOption.value_or("")));
    InstallConsoleMessages(assumeYes);
    // Without a window, start-up ends here; the command's events are saved by the policy.
    TLog::Sys("Sys:System init End");
    int result = command->second.fn(Args(args.begin() + 1, args.end()));
    if (const int signo = StopSignalReceived())
        result = 128 + signo;  // stopped, whatever the work had reached
    TLog::Sys("Sys:End Mivora");
    TLog::SysSave();
    return result;
}
