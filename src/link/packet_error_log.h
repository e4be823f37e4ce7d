#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mivora::link {

// Appends one record about a packet the unit refused or answered badly to
// "Error-" + unit identification + ".log" in the program folder (the identification
// comes from the line, so the name is made safe): date and time, "Povel= Paket err",
// the reply as received, the code, the computed reply checksum, every frame sent,
// and an empty line. A file that cannot be written is left alone.
void AppendPacketErrorRecord(const std::string& programDir, const std::string& unitId, const std::string& reply,
                             uint8_t code, uint8_t computedSum, const std::vector<std::string>& frames);

}  // namespace mivora::link
