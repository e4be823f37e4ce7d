#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/link_options.h"
#include "core/machine_state.h"
#include "link/connection.h"
#include "link/transport.h"

namespace mivora::cli {
namespace {

// Sends commands (address + command text, e.g. "0P4") one after the other through the
// transport and prints each result code and reply. Exit code 0 when every command
// returned 0, 1 otherwise, 3 no unit.
int RunSend(const Args& args)
{
    Args commands;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) == 0) {
            ++i;  // an option and its value
            continue;
        }
        commands.push_back(args[i]);
    }
    if (commands.empty()) {
        std::fprintf(stderr, "send: a command expected, e.g. 0P4\n");
        return 1;
    }
    if (!LoadLinkSettings(args))
        return 1;
    if (!KpxConnect(true))
        return 3;
    int exit = 0;
    for (const std::string& cmd : commands) {
        const uint8_t code = SendCmd(cmd);
        std::printf("%s -> %u %s%s\n", cmd.c_str(), code, LastReply.Load().c_str(),
                    code > kCmdBusy ? ("  (" + CommErrorReason(code) + ")").c_str() : "");
        if (code != kCmdDone)
            exit = 1;
    }
    return exit;
}

CommandRegistrar reg("send",
                     "send CMD... [--com N] [--baud 0..8] [--checksum on|off]  send commands, print code and reply",
                     RunSend);

}  // namespace
}  // namespace mivora::cli
