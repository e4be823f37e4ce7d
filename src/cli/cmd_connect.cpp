/*
 * Connects to the unit over the serial link and reports what it told about itself. The handler
 * loads the link settings first, because KpxConnect takes neither port nor rate as an argument,
 * then opens the link and prints the port, the three module lines and the ID.
 */
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/link_options.h"
#include "core/machine_state.h"
#include "link/connection.h"
#include "link/serial_port.h"

namespace mivora::cli {
namespace {

void PrintModule(const char* name, char addr, const ModuleView& view)
{
    std::printf("%s (adr=%c): %s\n", name, addr, view.version.c_str());
}

// Connects as the station does and prints what the unit told about itself.
// Exit code 0 connected, 2 bad option, 3 no unit.
int RunConnect(const CommandLine& line)
{
    if (!LoadLinkSettings("connect", line))
        return kExitUsage;
    if (!KpxConnect(true)) {
        std::fprintf(stderr, "KPX jednotka nepřipojena (COM%d, %d Bd)\n", ComPort, BaudRate(Baud));
        return 3;
    }
    // One local copy serves the lines below, so the versions and the ID come from the same load of
    // KpxInfoView.
    const KpxInfo info = KpxInfoView.Load();
    std::printf("Port: COM%d  %s  %d Bd\n", ComPort, ComDeviceName().c_str(), BaudRate(Baud));
    PrintModule("Interpolace", IpAdr, info.interp);
    PrintModule("Čítač polohy", CntAdr, info.poscnt);
    PrintModule("Vřeteno", FrekvAdr, info.freq);
    std::printf("ID: %s\n", info.id.c_str());
    return 0;
}

CommandRegistrar reg("connect", "[--com N] [--baud 0..8] [--checksum on|off]", "connect, print module versions and ID",
                     {LinkOptions(), 0, 0}, RunConnect);

}  // namespace
}  // namespace mivora::cli
