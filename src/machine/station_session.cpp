#include "machine/station_session.h"

#include "core/conversions.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/ui_bridge.h"
#include "link/transport.h"
#include "machine/machine_supervisor.h"
#include "machine/motion_layer.h"
#include "machine/safe_stop.h"

namespace mivora {

namespace {

// The machine made safe outside any job (the window thread or the CLI), the position and
// the outputs it was left with taken into the shared motion state.
SafeEnd SecureStation(std::string_view why, const SafeStopOptions& options)
{
    MotionLayer machine(HeadlessUiBridge());
    machine.CopyFromGlobals();
    const SafeEnd end = MakeSafe(machine, why, options);
    if (end == SafeEnd::NoLink)
        return end;
    machine.HandBack();
    machine.outputs.HandBack();
    return end;
}

}  // namespace

bool ReadStartPosition()
{
    const SafeEnd end = SecureStation("connect", {});
    if (end == SafeEnd::NoLink)
        return false;
    if (end != SafeEnd::Standing) {
        ShowMsgDialog(kMayStillMoveText, TMsgType::mtError, 0);
        return true;  // the position was read, but the machine is in alarm
    }
    // A connection the operator made, with the machine read standing, acknowledges an
    // alarm of a link that failed before.
    if (Supervisor().State() == MachineState::Alarm && Supervisor().AcknowledgeAlarm(true))
        TLog::Sys("Sys:Alarm cleared at connect, the machine stands");
    return true;
}

bool AcknowledgeMachineAlarm()
{
    if (Supervisor().State() != MachineState::Alarm)
        return true;
    TLog::Sys("Usr:Alarm acknowledge");
    SafeStopOptions options;
    options.stop = true;
    return SecureStation("alarm acknowledgement", options) == SafeEnd::Standing && Supervisor().AcknowledgeAlarm(true);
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
