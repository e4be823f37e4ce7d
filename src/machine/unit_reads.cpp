#include "machine/unit_reads.h"

#include <atomic>
#include <charconv>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/transport.h"

namespace mivora {
namespace {

// The reply data (after the status and the character that follows it) as one byte.
bool ParseHexData(const std::string& reply, uint8_t& value)
{
    if (reply.size() <= 2)
        return false;
    const char* first = reply.data() + 2;
    const char* last = reply.data() + reply.size();
    unsigned parsed = 0;
    const auto [end, ec] = std::from_chars(first, last, parsed, 16);
    if (ec != std::errc() || end != last || parsed > 0xFF)
        return false;
    value = static_cast<uint8_t>(parsed);
    return true;
}

// One input byte. An unchecked reply may be damaged into another valid number: it counts
// only when the next read agrees; an unreadable one is read again, within the attempts.
bool ReadInputByte(char cntAdr, const char* letters, uint8_t& value)
{
    const std::string cmd = std::string(1, cntAdr) + letters;
    const bool checked = CheckSum && (cntAdr == IpAdr || cntAdr == CntAdr);
    int previous = -1;
    for (int read = 0; read <= 2 * RGlob.ErrAtempts + 1; ++read) {
        if (SendQueued(cmd) != kCmdDone)
            return false;
        uint8_t v = 0;
        const bool readable = ParseHexData(LastReply.Load(), v);
        if (readable && (checked || previous == v)) {
            value = v;
            return true;
        }
        previous = readable ? v : -1;
    }
    CommFailure = true;
    return false;
}

}  // namespace

bool ReadHexByte(const std::string& cmd, uint8_t& value)
{
    if (SendCmd(cmd) != kCmdDone)
        return false;
    if (ParseHexData(LastReply.Load(), value))
        return true;
    CommFailure = true;
    return false;
}

std::optional<uint16_t> ReadInputs(char cntAdr)
{
    // Once per run of failures: the window polls every few tens of milliseconds.
    static std::atomic<bool> failing{false};
    uint8_t low = 0;
    uint8_t high = 0;
    if (ReadInputByte(cntAdr, "I1", low) && ReadInputByte(cntAdr, "I2", high)) {
        failing = false;
        return static_cast<uint16_t>(low | high << 8);
    }
    if (!failing.exchange(true))
        TLog::Sys("Err:Input read failed");
    return std::nullopt;
}

}  // namespace mivora
