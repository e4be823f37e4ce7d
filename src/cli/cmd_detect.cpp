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

void PrintModule(const char* name, uint8_t state, const std::string& info)
{
    std::printf("%s: %s %s\n", name, DetectStateText(state), info.c_str());
}

// Searches every port, rate and address for the unit, printing what it tries; a unit
// found becomes the link settings of this run (the parameter file is not changed).
// Exit code 0 found, 1 not found or bad option.
int RunDetect(const Args& args)
{
    if (!LoadLinkSettings(args))
        return 1;
    if (const std::string max = OptionValue(args, "--max-port"); !max.empty())
        RGlob.MaxPortNum = std::atoi(max.c_str());
    TLog::Sys("Sys:AutoDetect Open");
    AutoDetectSearch search;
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

CommandRegistrar reg("detect", "detect [--max-port N]  search all ports, rates and addresses for the unit", RunDetect);

}  // namespace
}  // namespace mivora::cli
