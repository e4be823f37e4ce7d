#include "cli/command.h"

#include <cstdio>
#include <map>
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
    std::fprintf(stderr, "usage: mivora-cli COMMAND [options]\n");
    for (const auto& [name, command] : Registry())
        std::fprintf(stderr, "  %s\n", command.usage);
    return 2;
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
    using namespace mivora::cli;
    if (argc < 2)
        return PrintUsage();
    auto it = Registry().find(argv[1]);
    if (it == Registry().end())
        return PrintUsage();
    Args args(argv + 2, argv + argc);
    return it->second.fn(args);
}
