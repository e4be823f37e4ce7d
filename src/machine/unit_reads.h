#pragma once
#include <cstdint>
#include <string>

// Single-byte reads of the unit that the set-up threads poll: "SR6" (software stop and
// motion in progress), "SR5" (high byte of the interruption cause) and "I2" (inputs 8 to
// 15). The reply data is one hexadecimal number.

namespace mivora {

inline constexpr uint8_t kSr6SoftwareStop = 0x10;
inline constexpr uint8_t kSr6Moving = 0x40;

// Sends `cmd` (address included) and parses the reply data as hexadecimal. False when
// the command failed or the reply is unreadable (then CommFailure is set).
bool ReadHexByte(const std::string& cmd, uint8_t& value);

}  // namespace mivora
