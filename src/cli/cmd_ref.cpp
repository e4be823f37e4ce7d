#include <cstdio>

#include "cli/command.h"
#include "cli/machine_session.h"
#include "core/ui_bridge.h"

namespace mivora::cli {
namespace {

// References the machine against its switches and prints how far each axis was from its
// reference point. Exit code 0 referenced, 1 failed or stopped, 3 no unit.
int RunRef(const CommandLine&)
{
    if (!ConnectMachine())
        return 3;
    return ReferenceHeadless(HeadlessUiBridge()) ? 0 : 1;
}

CommandRegistrar reg("ref", "", "reference the machine and print the distances", {}, RunRef);

}  // namespace
}  // namespace mivora::cli
