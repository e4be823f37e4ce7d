/*
 * Runs the search for the unit from the command line and reports it. The options set the link
 * settings and the port limit first, a callback prints the attempts while the search runs, and
 * after Wait one DetectState supplies the final text and the module lines. ApplyResult then
 * decides the exit code and whether the link line is printed.
 */
#include <charconv>
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/link_options.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/auto_detect.h"
#include "link/serial_port.h"

namespace mivora::cli {
namespace {

// Takes the whole text or nothing: from_chars stops at the x of "12x", so end falls short and the
// text is refused, as are an empty one, 0 and 256. count is written only on success, so a refused
// option leaves the limit as it was.
bool ParsePortCount(const std::string& text, int32_t& count)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 255)
        return false;
    count = value;
    return true;
}

void PrintModule(const char* name, uint8_t state, const std::string& info)
{
    std::printf("%s: %s %s\n", name, DetectStateText(state), info.c_str());
}

// Searches every port, rate and address for the unit, printing what it tries; a unit
// found becomes the link settings of this run (the parameter file is not changed).
// Exit code 0 found, 1 not found, 2 bad option.
int RunDetect(const CommandLine& line)
{
    if (!LoadLinkSettings("detect", line))
        return kExitUsage;
    if (line.Has("--max-port") && !ParsePortCount(line.Value("--max-port"), RGlob.MaxPortNum))
        return UsageError("detect",
                          "--max-port: a port count 1..255 expected, not \"" + line.Value("--max-port") + "\"");
    TLog::Sys("Sys:AutoDetect Open");
    AutoDetectSearch search;
    // Set before Start, so the first attempt can be reported too. The flush shows each line at
    // once when stdout is a pipe.
    search.onTry = [](const DetectState& s) {
        std::printf("%3d%%  %s\n", s.progress, DetectTargetText(s).c_str());
        std::fflush(stdout);
    };
    search.Start();
    search.Wait();
    const DetectState s = search.State();
    std::printf("%s\n", DetectInfoText(s).c_str());
    PrintModule("Interpolace", s.ipStatus, s.ipInfo);
    PrintModule("Čítač polohy", s.cntStatus, s.cntInfo);
    PrintModule("Vřeteno", s.freqStatus, s.freqInfo);
    const bool found = search.ApplyResult();
    if (found)
        std::printf("COM%d  %d Bd  IpAdr=%c CntAdr=%c FreqAdr=%c\n", ComPort, BaudRate(Baud), IpAdr, CntAdr, FrekvAdr);
    TLog::Sys("Sys:AutoDetect Close");
    return found ? 0 : 1;
}

Syntax DetectSyntax()
{
    Syntax syntax{LinkOptions(), 0, 0};
    syntax.options.push_back({"--max-port", true});
    return syntax;
}

CommandRegistrar reg("detect", "[--max-port N] [--com N] [--baud 0..8] [--checksum on|off]",
                     "search all ports, rates and addresses for the unit", DetectSyntax(), RunDetect);

}  // namespace
}  // namespace mivora::cli
