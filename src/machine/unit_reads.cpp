#include "machine/unit_reads.h"

#include <charconv>

#include "core/machine_state.h"
#include "link/transport.h"

namespace mivora {

bool ReadHexByte(const std::string& cmd, uint8_t& value)
{
    if (SendCmd(cmd) != kCmdDone)
        return false;
    const std::string reply = LastReply.Load();
    if (reply.size() > 2) {
        const char* first = reply.data() + 2;
        const char* last = reply.data() + reply.size();
        unsigned parsed = 0;
        const auto [end, ec] = std::from_chars(first, last, parsed, 16);
        if (ec == std::errc() && end == last && parsed <= 0xFF) {
            value = static_cast<uint8_t>(parsed);
            return true;
        }
    }
    CommFailure = true;
    return false;
}

}  // namespace mivora
