#include "machine/tool_change.h"
#include "machine/machine_supervisor.h"

#include "core/conversions.h"
#include "core/event.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/ui_bridge.h"
#include "link/transport.h"
#include "machine/axis_access.h"
#include "machine/cycle.h"
#include "machine/measurement_state.h"
#include "machine/motion_state.h"
#include "machine/tool_sections.h"
#include "machine/travel.h"

// The manual tool change: lift, drive to the tool's change position, let the operator
// swap the tool and continue, end, or have the new tool measured on the fixed sensor.
// A measurement shifts the cycle's work origin Z by the difference in length against the
// first tool, so that every tool cuts at the same depth.

namespace mivora {
namespace {

constexpr int32_t kToolChangePanel = 27;
constexpr uint8_t kContinue = 1;
constexpr uint8_t kEnd = 2;
constexpr uint8_t kMeasure = 4;

// A rapid to TH_Run.NewAbs that the operator may interrupt and resume; false on CommFailure.
bool Move(TCycleTh& c)
{
    for (;;) {
        c.RychloposuvZCekej();
        if (CommFailure)
            return false;
        if (!ReplyFlag)
            return true;
        c.interruption.Preruseni();
        if (CommFailure)
            return false;
    }
}

// Every rapid sequence of the change begins with the lift: the unit runs it at 100 %
// whatever override the cut left, and the next cut arms feed mode and its override again.
bool Lift(TCycleTh& c)
{
    c.TH_RychloposuvAktivni = true;
    if (c.unit.Ip("XM100") != kCmdDone)
        return false;
    c.TH_Run.NewAbs = c.TH_Run.LastAbs;
    c.TH_Run.NewAbs.z = 0;  // the top of the Z travel
    return Move(c);
}

// Safe position: standstill, rapid mode, lifted, at the tool's change position.
bool DriveToChangePosition(TCycleTh& c)
{
    c.TH_Run.BrzdnaRychlost = 100;
    if (c.unit.Ip("B100") != kCmdDone || !c.CekejNaStani())
        return false;
    c.position.CtiPolohu();
    if (CommFailure || !c.RezimRychloposuvu(c.Settings().IpAdr, c.Settings().AkceleraceG0, c.Settings().MinKrNaMm,
                                            c.Settings().ShortVector))
        return false;
    if (c.unit.Ip("B" + std::to_string(c.Settings().MaxPulsu)) == kCmdDone)
        c.TH_Run.LastB = c.Settings().MaxPulsu;
    if (CommFailure || !Lift(c))
        return false;

    c.TH_Run.NewAbs = c.position.MmNaKroky(c.TH_Run.FyzickaPoloha);
    const int32_t index = c.TH_Vymena.Index;
    if (c.TH_Vymena.PosTool.Contains(index)) {  // a tool without a number has no position
        const OsyInt p = c.position.MmNaKroky(c.TH_Vymena.PosTool[index]);
        for (int a = 0; a < 3; ++a) {
            if (AxisOf(c.TH_Vymena.UseTCPos, a))
                AxisOf(c.TH_Run.NewAbs, a) = AxisOf(p, a);
        }
    }
    return Move(c);
}

// The program goes on from where the machine stands, in the cycle's present origin.
void ProgramFromHere(TCycleTh& c)
{
    const Osy here = c.position.KrokyNaMm(c.TH_Run.LastAbs);
    c.TH_LastLoc = {here.x - c.TH_RefBodGlob.x, here.y - c.TH_RefBodGlob.y, here.z - c.TH_RefBodGlob.z};
}

// The new tool on the fixed sensor, measured by the sensor dialog's thread while this
// thread waits. True when the measurement succeeded; the origin Z is then corrected.
bool MeasureTool(TCycleTh& c, bool automatic)
{
    TLog::Sys(automatic ? "Sys:Mea2 (auto)" : "Usr:Mea2 (btn)");
    if (ReplyFlag)
        c.unit.Ip("D");
    if (CommFailure)
        return false;
    c.unit.Cnt("MU");
    if (CommFailure || !Lift(c))
        return false;

    // Only one of the two threads moves the machine: the motion state travels with it.
    HandBackMotionState(c.TH_Run);
    ToolChangeMeasuring = true;
    c.TH_Bridge.ShowSensorDialog(2);
    MeasureEvent.Wait();
    MeasureEvent.Reset();
    c.TH_Run = TakeMotionState();
    // Panel answers given while the tool was measured answer nothing asked since: the
    // panel that follows waits for its own.
    IntrDecisionEvent.Reset();
    IntrDecision = 0;
    ToolChangeMeasuring = false;
    c.position.CtiPolohu();
    if (CommFailure)
        return false;
    // The measurement ended with its path dropped: the machine is where the counter says.
    c.TH_Run.LastAbs = c.TH_Run.NewAbs = c.TH_Run.CountPos;
    if (!SenzorMereniOk)
        return false;

    RVymenaNastroje& v = c.TH_Vymena;
    const double reading = SenzorMeaResult.Load().z;
    if (v.ProvedenoPrvniMereni && !v.PrvniNastroj) {
        c.TH_RefBodGlob.z = static_cast<float>(v.RefBodGlobZPrvnihoNastroje + reading - v.PrvniMereni);
    } else {
        // The first reading of the cycle is the reference the later tools are compared with;
        // without it a later tool would be shifted by its whole sensor reading.
        v.PrvniMereni = reading;
        v.ProvedenoPrvniMereni = true;
    }
    return true;
}

void WarnIfTooLong(const TCycleTh& c)
{
    if (c.TH_RefBodGlob.z <= 0)
        return;
    TLog::Sys("Err:ToolTooLong");
    ShowMsgDialog(
        "Použitý nástroj je příliš dlouhý.\r\nGlobální Z je kladný. Pokud nástroj\r\nnevyměníte, ukončím obrábění.",
        TMsgType::mtError, 0);
}

// A measured tool has moved the origin Z: the rest of the program, from this change on,
// must still lie within the machine's travel. Otherwise the operator is told where it
// would leave it, and changes or measures the tool again, or ends the job.
bool RestWithinTravel(const TCycleTh& c)
{
    const Travel travel = MachineTravel(Limity);
    const TravelBreach breach =
        RestLeavesTravel(ToolSectionsOf(c.TH_Program), c.TH_PosledniRadek, c.TH_RefBodGlob, travel, c.TH_Tablayer);
    if (breach.axis == TravelAxis::None)
        return true;
    const std::string axis = TravelAxisName(breach.axis);
    const std::string line = std::to_string(breach.record + 1);
    const int a = static_cast<int>(breach.axis);
    const auto coord = [](float v) { return TrimBlanks(FormatCoord3(v)); };
    const float lo = AxisOf(travel.lo, a);
    const float hi = AxisOf(travel.hi, a);
    TLog::Sys("Err:Tool out of travel " + axis + " (record " + line + ")");
    ShowMsgDialog("S tímto nástrojem by program vyjel mimo pracovní prostor stroje:\r\nosa " + axis + " na řádku " +
                      line + " programu by dojela na " + coord(breach.machine) + " (rozsah " + coord(lo) + " až " +
                      coord(hi) + ").\r\n\r\nVyměňte nebo znovu změřte nástroj, nebo obrábění ukončete.",
                  TMsgType::mtError, 0);
    return false;
}

void ContinueProgram(TCycleTh& c)
{
    c.unit.Cnt("MU");
    if (c.TH_Run.NewAbs.z > 0)
        c.TH_Run.NewAbs.z = 0;
    // A measurement moved the machine and may have shifted the origin Z since the panel.
    ProgramFromHere(c);
}

void Change(TCycleTh& c)
{
    if (!DriveToChangePosition(c))
        return;
    ProgramFromHere(c);
    IntrDecision = 0;
    Supervisor().SetMoving(false);

    const bool sensor = c.TH_PevnySens.Use;
    bool automatic = false;
    bool measured = false;  // the origin Z may have moved
    for (;;) {
        c.position.CtiPolohu();
        if (CommFailure)
            return;
        if (!automatic) {
            c.TH_Bridge.VymenaMidStart(c.TH_Vymena.Index, c.TH_Vymena.ToolStr + "(" + c.Koment + ")");
            IntrDecisionEvent.Wait();
            IntrDecisionEvent.Reset();
            c.TH_Bridge.VymenaMidEnd();
        }
        uint8_t choice = automatic ? kMeasure : IntrDecision.load();
        if (choice == kContinue) {
            TLog::Sys("Usr:Cont");
            if (!(sensor && c.TH_PevnySens.AutoMea)) {
                if (measured && !RestWithinTravel(c))
                    continue;
                return ContinueProgram(c);
            }
            automatic = true;
            choice = kMeasure;
        }
        if (choice == kEnd) {
            TLog::Sys("Usr:End/park");
            if (!c.VParkovaciPoloze())
                c.Zaparkuj();
            CommFailure = true;  // ends the cycle
            return;
        }
        if (choice != kMeasure)
            return;

        if (!MeasureTool(c, automatic)) {
            if (CommFailure)
                return;
            automatic = false;  // a failed measurement asks the operator again
            continue;
        }
        measured = true;
        if (c.TH_PevnySens.AutoMea) {
            if (RestWithinTravel(c))
                return ContinueProgram(c);
            automatic = false;  // refused: the operator decides on the panel
        }
        if (CommFailure || !Lift(c))
            return;
        WarnIfTooLong(c);
    }
}

}  // namespace

void RucniVymena(TCycleTh& c)
{
    c.TH_VymenaAktivni = true;
    ToolChangeOwnsSensor = true;
    IntrDecisionEvent.Reset();
    MeasureEvent.Reset();
    RStatus.IntrStatus = 1;
    TLog::Sys("Sys:Rucni vymena Start");
    const CycleStage stage(MachineState::ToolChange, "tool change");
    const int32_t panel = Supervisor().ShowLiveOn(kToolChangePanel);
    c.TH_Bridge.VymenaStart();
    Change(c);
    c.TH_VymenaAktivni = false;
    ToolChangeOwnsSensor = false;
    Supervisor().SetMoving(true);
    c.TH_Vymena.PrvniNastroj = false;
    TLog::Sys("Sys:Rucni vymena End");
    Supervisor().ShowLiveOn(panel);
    c.TH_Bridge.VymenaEnd();
}

}  // namespace mivora
