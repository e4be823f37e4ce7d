/*
 * Registers a command that prints the version line to standard output and returns 0.
 */
#include "cli/command.h"
#include "core/version.h"

#include <cstdio>

namespace mivora::cli {
namespace {

int RunVersion(const CommandLine&)
{
    std::printf("%s\n", VersionLine().c_str());
    return 0;
}

CommandRegistrar reg("version", "", "print the version line", {}, RunVersion);

}  // namespace
}  // namespace mivora::cli
