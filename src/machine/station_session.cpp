#include "machine/station_session.h"

#include "core/conversions.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "link/transport.h"

namespace mivora {

bool ReadStartPosition()
{
    OsyInt counts;
    if (!ReadMachinePosition(counts))
        return false;
    CountPos = counts;
    LastAbs = NewAbs = OldAbs = counts;
    FyzickaPoloha = LiveFyzickaPoloha.Load();
    return true;
}

std::string StartReferQuestion(const Osy& p)
{
    const auto coord = [](float v) { return TrimBlanks(FormatCoord3(v)); };
    return "Provést nalezení počátku a najetí na parkovací polohu?\r\n"
           "Doporučuje 5 ze 4 odborníků na obrábění...\r\n\r\n"
           "Kontrolér má teď polohu \r\nX=" +
           coord(p.x) + " Y=" + coord(p.y) + " Z=" + coord(p.z) +
           "\r\n\r\nale stroj může fyzicky být jinde. Nalezením počátku se\r\n"
           "stroj dostane do jednoznačně definovaného stavu.";
}

void StationShutdown(ParamLoadResult startupLoad)
{
    TLog::Save("Last-" + RGlob.IpIdKpx + ".log");
    TLog::Sys("Sys:End Mivora");
    if (RGlob.AutoSaveCFGprogEnd) {
        if (startupLoad == ParamLoadResult::Unreadable)
            TLog::Sys("Err:MachineParam Save skipped (file unreadable at start, " + RGlob.CfgFileName + " kept)");
        else
            MachineParamSave(RGlob.CfgFileName);
    }
    TLog::SysSave();
}

}  // namespace mivora
