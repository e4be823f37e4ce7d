/*
 * Names the cause of an interruption, passes the operator's choice on through `IntrDecision` and
 * its event, and sends the override percentage to the unit.
 */
#include "machine/interruption.h"
#include "machine/machine_supervisor.h"

#include <algorithm>
#include <bit>

#include "core/conversions.h"
#include "core/event.h"
#include "core/event_log.h"
#include "core/ui_bridge.h"
#include "link/commands.h"
#include "link/transport.h"
#include "machine/clock.h"
#include "machine/motion_layer.h"

namespace mivora {

std::string PreruseniInfo(bool software, uint16_t causeInputs, bool inputStop, int32_t inStopNum,
                          const IndexedArray<std::string, 0, 15>& names)
{
    if (software)
        return "Uživatel (klav.)";
    // The highest set bit wins: 0x0014 has 11 leading zeros, so 15 - 11 gives input 4.
    int highest = causeInputs == 0 ? 0 : 15 - std::countl_zero(causeInputs);
    if (inputStop && inStopNum == highest)
        return "Uživatel (STOP)";
    return causeInputs == 0 ? std::string() : names[highest];
}

namespace {

void Decide(uint8_t decision, const char* log)
{
    // Stored before the event is set, so a thread woken by it finds the new decision.
    IntrDecision = decision;
    IntrDecisionEvent.Set();
    if (log)
        TLog::Sys(log);
}

}  // namespace

void SbtnContClick()
{
    Decide(1, "Usr:Continue");
}
void SbtnEndClick()
{
    Decide(2, "Usr:End");
}
void SbtnEndHereClick()
{
    Decide(kIntrEndHere, "Usr:End here");
}
void SbtnPevSenzClick()
{
    TLog::Sys("Usr:Mea Senz2");
    Decide(4, nullptr);
}

// --- The override the path resumes at ---

bool MotionLayer::ObnovKorekciPosuvu()
{
    // A multiplier of 0.75 sends XM75; while `TH_RychloposuvAktivni` is set, XM100 goes out
    // whatever the multiplier.
    const int32_t percent = TH_RychloposuvAktivni ? 100 : RoundHalfEven(TH_MulPosuv * 100);
    return unit.Ip("XM" + std::to_string(percent)) == kCmdDone;
}

}  // namespace mivora
