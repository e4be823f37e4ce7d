#include "machine/referencing.h"
#include "machine/machine_supervisor.h"
#include "machine/safe_stop.h"

#include <cmath>

#include "core/conversions.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/ui_bridge.h"
#include "link/commands.h"
#include "link/transport.h"
#include "machine/axis_access.h"
#include "machine/clock.h"
#include "machine/motion_math.h"
#include "machine/referencing_state.h"
#include "machine/unit_reads.h"

namespace mivora {

namespace {

constexpr int kPollMs = 5;

std::string Axis(int axis)
{
    return std::string(1, kAxisLetter[axis]);
}

// While the unit moves on its own the thread reads the counter now and then, so that the
// window's position lines follow the axis; false when the link failed.
bool FollowPosition(MotionLayer& m)
{
    const double now = NowMs();
    if (now <= m.TH_LastTimePos + m.Settings().PosInterval)
        return true;
    m.TH_LastTimePos = now;
    m.position.CtiPolohuJednou();
    return !CommFailure;
}

}  // namespace

TRefMachTh::TRefMachTh(UiBridge& bridge) : MotionLayer(bridge)
{
    CopyFromGlobals();
    TH_SoftLimits = false;  // the search goes beyond travel by design
    TH_VRef = VRef;
    TH_Reforig = RefOrig;
    TH_UseRefer = RGlob.UseRefer;
    TH_Limity = Limity;
    TH_RefRetract = RefRetract;
    TH_RefOverTravel = RefOverTravel;
    TH_RefRetreat = RefRetreat;
    TH_VektorDelay = VektorDelay;
    TH_ParkAfterRef = RGlob.Vymena.ParkAfterRef;
    TH_IpIdKpx = RGlob.IpIdKpx;
    TH_Run.BrzdnaRychlost = 100;
    TH_LastTimePos = 0;
    runner_.Claim(MachineJob::Referencing);
    TLog::Sys("Dbg:Threads.RefMach create");
}

TRefMachTh::~TRefMachTh()
{
    runner_.Join();
}

void TRefMachTh::Start()
{
    if (!runner_.Claimed()) {
        RefIdle = true;
        return;
    }
    runner_.Run(
        [this] {
            Execute();
            TLog::Sys("Dbg:Threads.RefMach destruct");
        },
        [] { RefIdle = true; });
}

void TRefMachTh::Execute()
{
    Result result = Begin();
    for (int axis : {2, 1, 0}) {
        if (result != Result::Ok)
            break;
        result = ReferenceAxis(axis);
    }
    if (result == Result::Ok)
        result = Finish();
    if (result == Result::Ok) {
        Park();
    } else {
        ErrorEnd(result);
        // The search may have moved the machine far: the next thread must start from where
        // it really stands, not from the position before referencing.
        position.CtiPolohu();
        TH_Run.LastAbs = TH_Run.CountPos;
        TH_Run.NewAbs = TH_Run.LastAbs;
    }
    TH_Run.OldAbs = TH_Run.LastAbs;
    HandBack();
    Supervisor().SetMoving(false);
}

bool TRefMachTh::ArmAll()
{
    return interruption.NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
}

int32_t TRefMachTh::Steps(int axis, double mm) const
{
    return RoundHalfEven(mm * AxisOf(Settings().KrNaMm, axis));
}

// X and Y move away from a switch at their origin end in the positive sense, Z (whose
// origin is at the top) in the negative one; a switch at the limit end reverses both.
int32_t TRefMachTh::AwayFromSwitch(int axis, double mm) const
{
    const bool positive = AxisOf(TH_Reforig, axis) != (axis == 2);
    return positive ? Steps(axis, mm) : -Steps(axis, mm);
}

TRefMachTh::Result TRefMachTh::Begin()
{
    TLog::Sys("Sys:Machine ref. Start");
    if (!ArmAll())
        return Result::CommError;
    WithdrawStop();
    for (int a = 0; a < 3; ++a) {
        RefAxisStatus[a] = AxisOf(TH_UseRefer, a) ? kRefWaiting : kRefNotUsed;
        RefDistance[a] = 8888.0f;
    }
    TLog::Sys("Com:=== Zacatek referenci ===");
    if (unit.Cnt("MU") != kCmdDone || unit.Ip("@") != kCmdDone || unit.Ip("D") != kCmdDone || !ArmAll() ||
        unit.Ip("T" + std::to_string(TH_VektorDelay)) != kCmdDone)
        return Result::CommError;
    TH_Run.BrzdnaRychlost = 100;
    if (unit.Ip("B100") != kCmdDone)
        return Result::CommError;
    TH_Run.LastB = 100;
    return ArmAll() ? Result::Ok : Result::CommError;
}

bool TRefMachTh::SendMove(int32_t speed)
{
    if (!RezimPosuvu(Settings().IpAdr, true, Settings().Akcelerace, Settings().MinKrNaMm, Settings().ShortVector))
        return false;
    if (unit.Ip("V" + std::to_string(speed)) != kCmdDone)
        return false;
    TH_Run.LastV = speed;
    PosliVektor(false);
    return !CommFailure;
}

TRefMachTh::Wait TRefMachTh::WaitForSwitch()
{
    for (;;) {
        if (ReplyFlag) {
            // The unit stopped the move: on the armed input, or on a halt that a stop request
            // made inside PosliVektor (which consumes the request).
            uint8_t sr6 = 0;
            if (!ReadHexByte(std::string(1, Settings().IpAdr) + "SR6", sr6))
                return Wait::CommError;
            return (sr6 & kSr6SoftwareStop) ? Wait::Stopped : Wait::Switch;
        }
        SleepMs(kPollMs);
        if (StopPending())
            return Wait::Stopped;
        if (!FollowPosition(*this))
            return Wait::CommError;
        uint8_t sr6 = 0;
        if (!ReadHexByte(std::string(1, Settings().IpAdr) + "SR6", sr6))
            return Wait::CommError;
        if (!(sr6 & kSr6Moving) && !ReplyFlag)
            return Wait::Ended;
    }
}

TRefMachTh::Result TRefMachTh::Stopped(int axis, const char* logLine, bool sendHalt)
{
    TLog::Sys(logLine);
    if (sendHalt)
        unit.Ip("H");
    RefAxisStatus[axis] = kRefStopped;
    return Result::Error;
}

TRefMachTh::Result TRefMachTh::ReferenceAxis(int a)
{
    const uint16_t bit = static_cast<uint16_t>(1u << a);
    // A notional start beyond the far end of the travel: the search vector to 0 covers
    // the whole travel plus the overtravel, wherever the machine stands.
    OsyInt start;
    for (int i = 0; i < 3; ++i) {
        const double travel = std::fabs(AxisOf(TH_Limity, i)) + AxisOf(TH_RefRetract, i) + AxisOf(TH_RefOverTravel, i);
        AxisOf(start, i) = AwayFromSwitch(i, travel);
    }
    TH_Run.LastAbs = start;
    TH_Run.NewAbs = start;
    TLog::Sys("Sys:Ref." + Axis(a) + " search");
    if (!AxisOf(TH_UseRefer, a)) {
        TLog::Sys("Sys:Ref." + Axis(a) + " not used");
        return Result::Ok;
    }

    // Search: the armed switch stops the unit.
    if (!WriteInterruptPolarity(Settings().CntAdr, Settings().IntrPolarita) ||
        !WriteInterruptEnable(Settings().CntAdr, bit))
        return Result::CommError;
    AxisOf(TH_Run.NewAbs, a) = 0;
    RefAxisStatus[a] = kRefSearching;
    if (StopPending())
        return Stopped(a, "Err:RefMove search HALTED", true);
    if (!SendMove(Steps(a, AxisOf(TH_VRef, a))))
        return Result::CommError;
    switch (WaitForSwitch()) {
        case Wait::Ended:
            TLog::Sys("Err:RefMove search FAILED");
            RefAxisStatus[a] = kRefNotFound;
            return Result::Error;
        case Wait::Stopped:
            return Stopped(a, "Err:RefMove search HALTED", true);
        case Wait::CommError:
            return Result::CommError;
        case Wait::Switch:
            break;
    }
    SleepMs(100);
    unit.Ip("D");
    position.CtiPolohu();
    if (CommFailure)
        return Result::CommError;
    if (StopPending())
        return Stopped(a, "Err:RefMove HALTED", false);

    // Back off at 1 mm/s: the inverted polarity makes the input fire when it releases.
    if (!WriteInterruptPolarity(Settings().CntAdr, static_cast<uint16_t>(~Settings().IntrPolarita)))
        return Result::CommError;
    TH_Run.LastAbs = OsyInt{};
    TH_Run.NewAbs = OsyInt{};
    TLog::Sys("Sys:Ref." + Axis(a) + " found, homing");
    RefAxisStatus[a] = kRefFound;
    AxisOf(TH_Run.NewAbs, a) = AwayFromSwitch(a, AxisOf(TH_RefRetreat, a));
    if (!WriteInterruptEnable(Settings().CntAdr, bit))
        return Result::CommError;
    const int32_t slow = Steps(a, 1.0);
    if (!RezimPosuvu(Settings().IpAdr, true, Settings().Akcelerace, Settings().MinKrNaMm, Settings().ShortVector) ||
        unit.Ip("V" + std::to_string(slow)) != kCmdDone)
        return Result::CommError;
    TH_Run.LastV = slow;
    if (unit.Ip("D") != kCmdDone)
        return Result::CommError;
    PosliVektor(false);
    if (CommFailure)
        return Result::CommError;
    switch (WaitForSwitch()) {
        case Wait::Ended:
            TLog::Sys("Err:RefMove homing FAILED");
            RefAxisStatus[a] = kRefNotLeft;
            return Result::Error;
        case Wait::Stopped:
            return Stopped(a, "Err:RefMove HALTED", true);
        case Wait::CommError:
            return Result::CommError;
        case Wait::Switch:
            break;
    }
    SleepMs(10);
    unit.Ip("D");
    position.CtiPolohu();
    if (CommFailure)
        return Result::CommError;
    if (StopPending())
        return Stopped(a, "Err:RefMove homing HALTED", false);
    TH_Run.LastAbs = OsyInt{};
    if (!WriteInterruptEnable(Settings().CntAdr, 0))
        return Result::CommError;

    // Retract to the reference point, nothing armed.
    TLog::Sys("Sys:Ref." + Axis(a) + " retract");
    RefAxisStatus[a] = kRefRetracting;
    AxisOf(TH_Run.NewAbs, a) = AwayFromSwitch(a, AxisOf(TH_RefRetract, a));
    if (!SendMove(Steps(a, AxisOf(TH_VRef, a))))
        return Result::CommError;
    Result stop = Result::Ok;
    if (!WaitWhileMoving(a, stop))
        return stop;
    unit.Ip("D");
    position.CtiPolohu();
    if (CommFailure)
        return Result::CommError;
    if (StopPending())
        return Stopped(a, "Err:Ref.retract HALTED", false);

    TLog::Sys("Sys:Ref." + Axis(a) + " OK");
    // Measured against the reference point: 0 at the origin end, the limit at the other.
    const double reference = AxisOf(TH_Reforig, a) ? 0.0 : AxisOf(TH_Limity, a);
    RefDistance[a] = static_cast<float>(AxisOf(TH_Run.CountPos, a) / AxisOf(Settings().KrNaMm, a) - reference);
    RefAxisStatus[a] = kRefOk;
    return Result::Ok;
}

bool TRefMachTh::WaitWhileMoving(int axis, Result& result)
{
    for (;;) {
        SleepMs(kPollMs);
        if (StopPending()) {
            result = Stopped(axis, "Err:Ref.retract HALTED", true);
            return false;
        }
        if (!FollowPosition(*this)) {
            result = Result::CommError;
            return false;
        }
        uint8_t sr6 = 0;
        if (!ReadHexByte(std::string(1, Settings().IpAdr) + "SR6", sr6)) {
            result = Result::CommError;
            return false;
        }
        if (!(sr6 & kSr6Moving))
            return true;
    }
}

std::string TRefMachTh::DistancesText(const char* separator) const
{
    std::string text;
    for (int a = 0; a < 3; ++a) {
        if (a > 0)
            text += separator;
        text += Axis(a) + "=" + TrimBlanks(FormatCoord3(RefDistance[a]));
    }
    return text;
}

TRefMachTh::Result TRefMachTh::Finish()
{
    TLog::Sys("Sys:RefMove Dist:" + DistancesText(" "));
    TH_Bridge.SetRefStatusHint("Vzdálenost:\r\n" + DistancesText("\r\n"));
    for (int a = 0; a < 3; ++a) {
        if (!AxisOf(TH_UseRefer, a))
            continue;
        // The counter takes Z in the unit's opposite sense.
        int32_t preset = 0;
        if (!AxisOf(TH_Reforig, a))
            preset = a == 2 ? Steps(a, -TH_Limity.z) : Steps(a, AxisOf(TH_Limity, a));
        if (unit.Cnt("N" + Axis(a) + std::to_string(preset)) != kCmdDone)
            return Result::CommError;
    }
    position.CtiPolohu();
    if (CommFailure)
        return Result::CommError;
    TH_Run.LastAbs = TH_Run.CountPos;
    TH_Run.NewAbs = TH_Run.LastAbs;
    if (unit.Cnt("MD") != kCmdDone)
        return Result::Error;
    if (!ArmAll())
        return Result::CommError;
    RStatus.RefStatus = 2;
    TLog::Sys("Sys:Machine ref. End");
    TLog::Sys("Com:=== Konec referenci ===");
    TH_Bridge.DrawPosition(TH_Run.FyzickaPoloha);
    return Result::Ok;
}

void TRefMachTh::Park()
{
    if (!(TH_ParkAfterRef && ParkPlanned && RStatus.RefStatus == 2 && !VParkovaciPoloze())) {
        ParkPlanned = false;
        return;
    }
    Parking = true;
    position.CtiPolohu();
    TH_Bridge.DrawPosition(TH_Run.FyzickaPoloha);
    const bool parked = Zaparkuj();
    position.CtiPolohu();
    TH_Bridge.DrawPosition(TH_Run.FyzickaPoloha);
    TH_Run.LastAbs = TH_Run.CountPos;
    TH_Run.NewAbs = TH_Run.LastAbs;
    ParkPlanned = false;
    Parking = false;
    if (!parked) {
        for (auto& status : RefAxisStatus)
            status = kRefStopped;
    }
}

void TRefMachTh::ErrorEnd(Result result)
{
    if (result == Result::CommError) {
        for (auto& status : RefAxisStatus)
            status = kRefCommError;
    }
    TLog::Sys("Com:=== Error referenci ===");
    // Whatever failed, the unit is stopped and read standing, the search still queued is
    // dropped (a later "G" must never resume it) and the outputs are off before the
    // reference inputs are armed again and the machine is handed back.
    SafeStopOptions options;
    options.stop = true;
    options.linkRetryMs = LinkStopRetryMs();
    if (MakeSafe(*this, "referencing failed", options) == SafeEnd::Standing)
        CommFailure = false;
    Supervisor().SetMoving(false);
    ArmAll();
    TLog::Sys("Err:RefMove FAILED");
    RStatus.RefStatus = 0;
    TLog::Sys("Sys:Machine ref End (err)");
    TH_Bridge.SetRefStatusHint("Neprovedeno nebo chyba");
    TH_Bridge.DrawPosition(TH_Run.FyzickaPoloha);
    TLog::Save("Refer-" + TH_IpIdKpx + ".log");
}

}  // namespace mivora
