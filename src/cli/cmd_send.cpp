#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/link_options.h"
#include "core/machine_state.h"
#include "link/commands.h"
#include "link/connection.h"
#include "link/transport.h"

namespace mivora::cli {
namespace {

// Sends commands (address + command text, e.g. "0P4") one after the other through the
// transport and prints each result code and reply. Exit code 0 when every command
// returned 0, 1 otherwise, 2 bad arguments, 3 no unit.
int RunSend(const CommandLine& line)
{
    if (!LoadLinkSettings("send", line))
        return kExitUsage;
    if (!KpxConnect(true))
        return 3;
    int exit = 0;
    for (const std::string& cmd : line.Plain()) {
        const uint8_t code = SendCmd(cmd);
        NoteRefusal(cmd, code);
        const std::optional<Refusal> refusal = TakeRefusal();
        const std::string reason = refusal ? RefusalText(*refusal) : CommErrorReason(code);
        std::printf("%s -> %u %s%s\n", cmd.c_str(), code, LastReply.Load().c_str(),
                    code > kCmdBusy ? ("  (" + reason + ")").c_str() : "");
        if (code != kCmdDone)
            exit = 1;
    }
    return exit;
}

CommandRegistrar reg("send", "CMD... [--com N] [--baud 0..8] [--checksum on|off]",
                     "send commands (address and text, e.g. 0P4), print code and reply", {LinkOptions(), 1, kAnyCount},
                     RunSend);

}  // namespace
}  // namespace mivora::cli
