#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Reads of the unit that the machine threads and the window poll: "SR6" (software stop and
// motion in progress), "SR5" (high byte of the interruption cause), and the 16 inputs
// ("I1" inputs 0 to 7, "I2" inputs 8 to 15). The reply data is one hexadecimal number.

namespace mivora {

inline constexpr uint8_t kSr6SoftwareStop = 0x10;
inline constexpr uint8_t kSr6Moving = 0x40;

// Sends `cmd` (address included) and reads the reply data as one hexadecimal byte, as the
// link reads registers: without a checksum a reply counts when the next one agrees. False
// when the command failed or the reply stayed unreadable (then CommFailure is set).
bool ReadHexByte(const std::string& cmd, uint8_t& value);

// The 16 inputs of the counter at `cntAdr`, exchanged as the link reads them (a reply
// without a checksum counts when the next one agrees). Empty when a command failed (the
// unit refused it, or another thread held the line) or a reply stayed unreadable (then
// CommFailure is set): a failed read knows nothing of the inputs and is never a word of
// pressed ones. The first failure after a good read is logged.
std::optional<uint16_t> ReadInputs(char cntAdr);

// The input word with every input away from its active level: no button pressed and no
// interrupt input active. What a caller that needs a word takes for a failed read.
inline uint16_t InputsAtRest(uint16_t polarita)
{
    return static_cast<uint16_t>(~polarita);
}

}  // namespace mivora
