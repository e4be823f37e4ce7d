#include "machine/unit_reads.h"

#include <atomic>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/commands.h"

namespace mivora {
bool ReadHexByte(const std::string& cmd, uint8_t& value)
{
    return !cmd.empty() && ReadRegisterByte(cmd[0], std::string_view(cmd).substr(1), value);
}

std::optional<uint16_t> ReadInputs(char cntAdr)
{
    // Once per run of failures: the window polls every few tens of milliseconds.
    static std::atomic<bool> failing{false};
    uint8_t low = 0;
    uint8_t high = 0;
    if (ReadRegisterByte(cntAdr, "I1", low) && ReadRegisterByte(cntAdr, "I2", high)) {
        failing = false;
        return static_cast<uint16_t>(low | high << 8);
    }
    if (!failing.exchange(true))
        TLog::Sys("Err:Input read failed");
    return std::nullopt;
}

}  // namespace mivora
