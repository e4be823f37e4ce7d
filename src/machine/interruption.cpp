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
    int highest = causeInputs == 0 ? 0 : 15 - std::countl_zero(causeInputs);
    if (inputStop && inStopNum == highest)
        return "Uživatel (STOP)";
    return causeInputs == 0 ? std::string() : names[highest];
}

namespace {

void Decide(uint8_t decision, const char* log)
{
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

// --- The handling on the machine thread ---

bool MotionLayer::NastavPreruseni(uint16_t enable, uint16_t polarita)
{
    return SetupInterrupts(Settings().CntAdr, enable, polarita);
}

void MotionLayer::CtiPricinuPreruseni()
{
    ReadInterruptCause({Settings().IpAdr, Settings().CntAdr, Settings().FrekvAdr}, RStatus.DwellActive,
                       Settings().IntrName);
}

int32_t MotionLayer::RychlostZdvihu() const
{
    int32_t v = std::clamp(RoundHalfEven(Settings().Rychloposuv * Settings().KrNaMm.z), Settings().MinPulsu,
                           std::max(Settings().MinPulsu, Settings().MaxPulsu));
    return std::min(v, RoundHalfEven(double(Settings().VMax.z) * Settings().KrNaMm.z));
}

bool MotionLayer::ObnovKorekciPosuvu()
{
    const int32_t percent = TH_RychloposuvAktivni ? 100 : RoundHalfEven(TH_MulPosuv * 100);
    return Ip("XM" + std::to_string(percent)) == kCmdDone;
}

int32_t MotionLayer::RychlostPosuvu() const
{
    return std::clamp(RoundHalfEven(TH_Posuv * Settings().MinKrNaMm), Settings().MinPulsu,
                      std::max(Settings().MinPulsu, Settings().MaxPulsu));
}

bool MotionLayer::VypniVystupy()
{
    outputs.VretenoSpeed(5, false);
    if (CommFailure)
        return false;
    for (bool (MotionOutputs::*off)() :
         {&MotionOutputs::ChlazeniOff, &MotionOutputs::LaserOff, &MotionOutputs::OfukOff}) {
        (outputs.*off)();
        if (CommFailure)
            return false;
    }
    position.CtiPolohu();
    return !CommFailure;
}

bool MotionLayer::PosliACekej()
{
    if (!PosliSPrerusenim(false) || !CekejNaStani())
        return false;
    position.CtiPolohu();
    return !CommFailure;
}

bool MotionLayer::Zdvihni(PreruseniStav& s)
{
    s.refZ = TH_RefBodGlob.z;
    SleepMs(50);
    Ip("K");
    if (CommFailure)
        return false;
    s.newAbs = TH_Run.NewAbs;
    s.lastAbs = TH_Run.LastAbs;
    s.nextAbs = TH_NextAbs;
    s.oldAbs = TH_Run.OldAbs;
    TH_Run.LastAbs = TH_Run.CountPos;
    TH_Run.NewAbs = {TH_Run.LastAbs.x, TH_Run.LastAbs.y, 0};  // the top of the Z travel
    s.zBefore = TH_Run.LastAbs.z;
    // While the tool rises only input 2 may stop it.
    if (Cnt("SW0," + ByteToHex(uint8_t(Settings().IntrEnable & 0xFF & 4))) != kCmdDone || Cnt("SW1,00") != kCmdDone)
        return false;
    if (PosliV(RychlostZdvihu()) != kCmdDone)
        return false;
    return PosliACekej();
}

bool MotionLayer::VratSe(const PreruseniStav& s)
{
    outputs.DoplnProdlevy();
    Cnt("MU");
    if (CommFailure || PosliV(RychlostZdvihu()) != kCmdDone)
        return false;
    position.CtiPolohu();
    if (CommFailure)
        return false;
    const int32_t d = RoundHalfEven((double(TH_RefBodGlob.z) - s.refZ) * Settings().KrNaMm.z);
    // TH_Run.LastAbs.z is 0 after the lift wherever the machine stopped; measured from there
    // the tool arrives back at its depth (plus the approach when it was cutting).
    const int32_t back = s.zBefore - TH_Run.CountPos.z + d;
    const bool feed = !TH_RychloposuvAktivni;
    const int32_t zFeed = std::min(back, 0);
    TH_Run.NewAbs.z = std::min(feed ? back + RoundHalfEven(Settings().IntrAproachDist * Settings().KrNaMm.z) : back, 0);
    if (!NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita) || !PosliACekej())
        return false;
    if (!ObnovKorekciPosuvu())
        return false;
    if (feed) {
        if (PosliV(RychlostPosuvu()) != kCmdDone)
            return false;
        TH_Run.NewAbs.z = zFeed;
        if (!PosliACekej())
            return false;
    }
    return Obnov(s, d) && !CommFailure;
}

bool MotionLayer::Obnov(const PreruseniStav& s, int32_t d)
{
    Ip("R");
    if (CommFailure || PosliV(RychlostPosuvu()) != kCmdDone)
        return false;
    NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
    if (CommFailure)
        return false;
    TH_Run.NewAbs = {s.newAbs.x, s.newAbs.y, s.newAbs.z + d};
    TH_Run.LastAbs = {s.lastAbs.x, s.lastAbs.y, s.lastAbs.z + d};
    TH_NextAbs = {s.nextAbs.x, s.nextAbs.y, s.nextAbs.z + d};
    return true;
}

void MotionLayer::UkonciAZaparkuj()
{
    TLog::Sys("Usr:IntrDg Park");
    Ip("R");
    Ip("D");
    position.CtiPolohu();
    if (Ip("XM100") != kCmdDone)
        return;
    TH_Run.LastAbs = TH_Run.CountPos;
    for (;;) {
        TH_Bridge.ShowPark(true);
        if (!VParkovaciPoloze())
            Zaparkuj();
        TH_Bridge.ShowPark(false);
        if (!ReplyFlag) {
            if (!CommFailure)
                Cnt("MD");
            // "End" ends the program whatever the counter answered.
            CommFailure = true;
            return;
        }
        Preruseni();
        if (CommFailure)
            return;
    }
}

void MotionLayer::EndWhereItStands()
{
    TLog::Sys("Usr:IntrDg End here");
    Ip("R");
    Ip("D");
    position.CtiPolohu();
    if (!CommFailure)
        Cnt("MD");
    CommFailure = true;  // ends the program
}

bool MotionLayer::Rozhodnuti(const Zapnute& was)
{
    for (;;) {
        Supervisor().SetMoving(false);
        if (!VypniVystupy())
            return false;
        WithdrawStop();
        TH_Bridge.PreruseniStart(kPreruseniCause, PreruseniInfo(IntrSoftware, IntrInputs, Settings().InputStop,
                                                                Settings().InStopNum, Settings().IntrName));
        IntrDecisionEvent.Wait();
        IntrDecisionEvent.Reset();
        TH_Bridge.PreruseniEnd();
        NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
        if (CommFailure)
            return false;
        const uint8_t decision = IntrDecision;
        if (decision == 2) {
            UkonciAZaparkuj();
            return false;
        }
        if (decision == kIntrEndHere) {
            EndWhereItStands();
            return false;
        }
        if (decision != 1)
            return false;
        TLog::Sys("Usr:IntrDg Cont");
        // An interrupted start dwell brings the operator back to the panel.
        if (was.spindle && !outputs.VretenoSpeed(3, true))
            continue;
        if (was.coolant && !outputs.ChlazeniOn(true))
            continue;
        if (was.airBlow && !outputs.OfukOn(true))
            continue;
        return !CommFailure;
    }
}

void MotionLayer::Preruseni()
{
    IntrDecisionEvent.Reset();
    RStatus.IntrActive = true;
    const int32_t level = ++IntrLevel;
    const CycleStage stage(MachineState::Held, "interruption");
    const int32_t panel = Supervisor().ShowLiveOn(19);
    WithdrawStop();
    IntrDecision = 0;
    TLog::Sys("Sys:Interupt Start (Lvl=" + std::to_string(level) + ")");
    PreruseniKroky(level);
    Supervisor().ShowLiveOn(panel);
    TLog::Sys("Sys:Interupt End");
    RStatus.IntrActive = false;
    Supervisor().SetMoving(true);
    --IntrLevel;
}

void MotionLayer::PreruseniKroky(int32_t level)
{
    const Zapnute was{RStatus.SpindleActive, RStatus.LaserActive, RStatus.CoolantActive, RStatus.AirBlowActive};
    TH_Run.BrzdnaRychlost = 100;
    TH_Run.LastB = 100;
    if (Ip("B100") != kCmdDone || !VypniVystupy())
        return;
    if (Ip("XM100") != kCmdDone)
        return;
    CtiPricinuPreruseni();
    if (CommFailure)
        return;
    const bool lift = level == 1 && Settings().OnIntrUp;
    PreruseniStav s;
    s.refZ = TH_RefBodGlob.z;
    if (lift && !Zdvihni(s))
        return;
    if (!Rozhodnuti(was) || CommFailure)
        return;
    if (lift && !VratSe(s))
        return;
    if (level == 1 && !Settings().OnIntrUp) {
        Cnt("MU");
        position.CtiPolohu();
        // The handling ran the unit at 100 %; the path resumes at the override shown.
        if (CommFailure || !ObnovKorekciPosuvu())
            return;
    }
    if (level > 1)
        outputs.DoplnProdlevy();
    if (was.laser)
        outputs.LaserOn(true);
    Ip("B" + std::to_string(TH_Run.LastB));
    if (CommFailure)
        return;
    Ip("G");
    if (CommFailure)
        return;
    SendQueued("");  // the packet the unit refused when the interruption came
}

}  // namespace mivora
