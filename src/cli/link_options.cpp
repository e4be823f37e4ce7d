/*
 * Builds the link settings in layers: station defaults and saved settings are loaded first, then
 * each option given overwrites its global, and RefreshLinkSettings runs last, once all three are
 * in place. The first bad value ends the reading with a usage error.
 */
#include "cli/link_options.h"

#include <charconv>

#include "core/machine_state.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "machine/station.h"

namespace mivora::cli {
namespace {

bool ParseInt(const std::string& text, int low, int high, int& value)
{
    // The number must fill the whole text, so "12x" is refused, as is an empty text or a number
    // too large for int.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

}  // namespace

std::vector<OptionSpec> LinkOptions()
{
    return {{"--com", true}, {"--baud", true}, {"--checksum", true}};
}

bool LoadLinkSettings(const char* command, const CommandLine& line)
{
    StationCreate();
    StationLoadSettings();
    int value = 0;
    // Empty means the option was not given, and the loaded port number stays.
    if (const std::string com = line.Value("--com"); !com.empty()) {
        if (!ParseInt(com, 1, 255, value)) {
            UsageError(command, "--com: a port number 1..255 expected, not \"" + com + "\"");
            return false;
        }
        ComPort = static_cast<uint8_t>(value);
    }
    if (const std::string baud = line.Value("--baud"); !baud.empty()) {
        if (!ParseInt(baud, 0, kBaudTableSize - 1, value)) {
            UsageError(command, "--baud: a rate index 0..8 expected, not \"" + baud + "\"");
            return false;
        }
        Baud = static_cast<uint8_t>(value);
    }
    if (const std::string sum = line.Value("--checksum"); !sum.empty()) {
        if (sum != "on" && sum != "off") {
            UsageError(command, "--checksum: on or off expected, not \"" + sum + "\"");
            return false;
        }
        CheckSum = sum == "on";
    }
    RefreshLinkSettings();
    return true;
}

}  // namespace mivora::cli
