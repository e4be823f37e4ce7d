/*
 * Formats one failed packet exchange as a text record and appends it to a log file named after the
 * unit, opened and closed within each call.
 */
#include "link/packet_error_log.h"

#include <filesystem>
#include <fstream>

#include "core/conversions.h"
#include "core/log_time.h"
#include "core/safe_file_name.h"

namespace mivora::link {

void AppendPacketErrorRecord(const std::string& programDir, const std::string& unitId, const std::string& reply,
                             uint8_t code, uint8_t computedSum, const std::vector<std::string>& frames)
{
    // An empty folder would make the path relative and put the log in the current directory.
    if (programDir.empty())
        return;
    const std::filesystem::path path = std::filesystem::path(programDir) / SafeFileName("Error-" + unitId + ".log");
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out)
        return;
    // One clock reading serves both date and time, so they cannot disagree around midnight.
    const auto now = std::chrono::system_clock::now();
    const std::string time = LogTimeText(now).substr(0, 8);  // hh:nn:ss
    out << LogDateText(now) << "  " << time << "\r\n"
        << "Povel= Paket err\r\n"
        << "Odpoved=" << reply << "\r\n"
        << "TypChyby=$" << ByteToHex(code) << "\r\n"
        << "Sum=$" << ByteToHex(computedSum) << "\r\n";
    for (const std::string& frame : frames)
        out << frame << "\r\n";
    out << "\r\n";
}

}  // namespace mivora::link
