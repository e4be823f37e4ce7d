/*
 * Takes the machine through a stop of the running path: outputs off, cause read, tool lifted if
 * configured, the operator's answer, then the way back into the path or the end of the program.
 * Preruseni is the entry and PreruseniKroky fixes the order of the steps; a failed step makes it
 * return before the later ones. CommFailure carries link failures and also the chosen end, so
 * callers test it beside the return values. The motion state lives in TH_Run; its values from
 * before the lift wait in a PreruseniStav until Obnov restores them. Preruseni can be entered
 * again from the park move.
 */
#include "machine/interruption_handler.h"

#include <algorithm>

#include "core/conversions.h"
#include "core/event.h"
#include "core/event_log.h"
#include "core/ui_bridge.h"
#include "link/commands.h"
#include "link/transport.h"
#include "machine/clock.h"
#include "machine/interruption.h"
#include "machine/machine_supervisor.h"
#include "machine/motion_layer.h"

namespace mivora {

MotionInterruption::MotionInterruption(MotionLayer& motion) : m_(motion) {}

const MotionSettings& MotionInterruption::Settings() const
{
    return m_.Settings();
}

bool MotionInterruption::NastavPreruseni(uint16_t enable, uint16_t polarita)
{
    return SetupInterrupts(Settings().CntAdr, enable, polarita);
}

void MotionInterruption::CtiPricinuPreruseni()
{
    ReadInterruptCause({Settings().IpAdr, Settings().CntAdr, Settings().FrekvAdr}, RStatus.DwellActive,
                       Settings().IntrName);
}

// Rapid speed times Z steps per mm. With Rychloposuv 50, 200 steps per mm and VMax.z 30 the clamp
// gets 10000 and the last line lowers it to 6000. That cap is applied after the clamp, so it wins
// over MinPulsu as well. The std::max keeps the clamp's bounds in order, which std::clamp
// requires.
int32_t MotionInterruption::RychlostZdvihu() const
{
    int32_t v = std::clamp(RoundHalfEven(Settings().Rychloposuv * Settings().KrNaMm.z), Settings().MinPulsu,
                           std::max(Settings().MinPulsu, Settings().MaxPulsu));
    return std::min(v, RoundHalfEven(double(Settings().VMax.z) * Settings().KrNaMm.z));
}

int32_t MotionInterruption::RychlostPosuvu() const
{
    return std::clamp(RoundHalfEven(m_.TH_Posuv * Settings().MinKrNaMm), Settings().MinPulsu,
                      std::max(Settings().MinPulsu, Settings().MaxPulsu));
}

// The results of the output calls are ignored: CommFailure alone decides, and the first failure
// ends the sequence.
bool MotionInterruption::VypniVystupy()
{
    m_.outputs.VretenoSpeed(5, false);
    if (CommFailure)
        return false;
    for (bool (MotionOutputs::*off)() :
         {&MotionOutputs::ChlazeniOff, &MotionOutputs::LaserOff, &MotionOutputs::OfukOff}) {
        (m_.outputs.*off)();
        if (CommFailure)
            return false;
    }
    m_.position.CtiPolohu();
    return !CommFailure;
}

// The caller sets TH_Run.NewAbs first. The position is read after the wait, as one read during the
// move would be out of date at once.
bool MotionInterruption::PosliACekej()
{
    if (!m_.PosliSPrerusenim(false) || !m_.CekejNaStani())
        return false;
    m_.position.CtiPolohu();
    return !CommFailure;
}

bool MotionInterruption::Zdvihni(PreruseniStav& s)
{
    s.refZ = m_.TH_RefBodGlob.z;
    SleepMs(50);
    m_.unit.Ip("K");
    if (CommFailure)
        return false;
    // The interrupted path's points are kept before the lift overwrites LastAbs and NewAbs;
    // without them Obnov could not resume the same move.
    s.newAbs = m_.TH_Run.NewAbs;
    s.lastAbs = m_.TH_Run.LastAbs;
    s.nextAbs = m_.TH_NextAbs;
    s.oldAbs = m_.TH_Run.OldAbs;
    // The lift starts where the tool really stopped, not at a planned end point. X and Y are
    // copied into the target, so the move is purely along Z.
    m_.TH_Run.LastAbs = m_.TH_Run.CountPos;
    m_.TH_Run.NewAbs = {m_.TH_Run.LastAbs.x, m_.TH_Run.LastAbs.y, 0};  // the top of the Z travel
    // VratSe measures the way back down from this step. The mask below keeps only bit value 4 of
    // IntrEnable: 0x0D arms 04, 0x0B arms 00.
    s.zBefore = m_.TH_Run.LastAbs.z;
    // While the tool rises only input 2 may stop it.
    if (m_.unit.Cnt("SW0," + ByteToHex(uint8_t(Settings().IntrEnable & 0xFF & 4))) != kCmdDone ||
        m_.unit.Cnt("SW1,00") != kCmdDone)
        return false;
    if (m_.PosliV(RychlostZdvihu()) != kCmdDone)
        return false;
    return PosliACekej();
}

// Lowers the tool in two stages when it was cutting: at lift speed to the approach distance above
// the old depth, then at feed speed to the depth itself. When it stopped during a rapid, one move
// goes all the way.
bool MotionInterruption::VratSe(const PreruseniStav& s)
{
    m_.outputs.DoplnProdlevy();
    m_.unit.Cnt("MU");
    if (CommFailure || m_.PosliV(RychlostZdvihu()) != kCmdDone)
        return false;
    m_.position.CtiPolohu();
    if (CommFailure)
        return false;
    // Steps by which the work origin moved during the pause: from 10.0 to 9.5 mm at 200 steps per
    // mm gives -100.
    const int32_t d = RoundHalfEven((double(m_.TH_RefBodGlob.z) - s.refZ) * Settings().KrNaMm.z);
    // TH_Run.LastAbs.z is 0 after the lift wherever the machine stopped; measured from there
    // the tool arrives back at its depth (plus the approach when it was cutting).
    const int32_t back = s.zBefore - m_.TH_Run.CountPos.z + d;
    const bool feed = !m_.TH_RychloposuvAktivni;
    const int32_t zFeed = std::min(back, 0);
    // With zBefore -2000, CountPos.z 0 and d -100, back is -2100; an approach of 2 mm (400 steps)
    // makes the first target -1700 and the feed move ends at -2100. The limit of 0 keeps a shallow
    // cut's approach from going above the top of the travel.
    m_.TH_Run.NewAbs.z =
        std::min(feed ? back + RoundHalfEven(Settings().IntrAproachDist * Settings().KrNaMm.z) : back, 0);
    // The lift had cut the armed inputs down to one at most; the descent needs the full set.
    if (!NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita) || !PosliACekej())
        return false;
    if (!m_.ObnovKorekciPosuvu())
        return false;
    if (feed) {
        if (m_.PosliV(RychlostPosuvu()) != kCmdDone)
            return false;
        m_.TH_Run.NewAbs.z = zFeed;
        if (!PosliACekej())
            return false;
    }
    return Obnov(s, d) && !CommFailure;
}

bool MotionInterruption::Obnov(const PreruseniStav& s, int32_t d)
{
    m_.unit.Ip("R");
    if (CommFailure || m_.PosliV(RychlostPosuvu()) != kCmdDone)
        return false;
    NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
    if (CommFailure)
        return false;
    // Z of all three points moves by the origin's change, so the rest of the path keeps its depth
    // relative to the work. X and Y return unchanged.
    m_.TH_Run.NewAbs = {s.newAbs.x, s.newAbs.y, s.newAbs.z + d};
    m_.TH_Run.LastAbs = {s.lastAbs.x, s.lastAbs.y, s.lastAbs.z + d};
    m_.TH_NextAbs = {s.nextAbs.x, s.nextAbs.y, s.nextAbs.z + d};
    return true;
}

void MotionInterruption::UkonciAZaparkuj()
{
    TLog::Sys("Usr:IntrDg Park");
    m_.unit.Ip("R");
    m_.unit.Ip("D");
    m_.position.CtiPolohu();
    if (m_.unit.Ip("XM100") != kCmdDone)
        return;
    m_.TH_Run.LastAbs = m_.TH_Run.CountPos;
    // The park move can be interrupted too, which shows in ReplyFlag. A nested Preruseni then asks
    // again: after "continue" parking is retried, after an end CommFailure leaves the loop.
    for (;;) {
        m_.TH_Bridge.ShowPark(true);
        if (!m_.VParkovaciPoloze())
            m_.Zaparkuj();
        m_.TH_Bridge.ShowPark(false);
        if (!ReplyFlag) {
            if (!CommFailure)
                m_.unit.Cnt("MD");
            // "End" ends the program whatever the counter answered.
            CommFailure = true;
            return;
        }
        Preruseni();
        if (CommFailure)
            return;
    }
}

void MotionInterruption::EndWhereItStands()
{
    TLog::Sys("Usr:IntrDg End here");
    m_.unit.Ip("R");
    m_.unit.Ip("D");
    m_.position.CtiPolohu();
    if (!CommFailure)
        m_.unit.Cnt("MD");
    CommFailure = true;  // ends the program
}

// True only when the operator continues and the outputs that ran before are on again. Each pass
// starts by switching everything off, so if the coolant start fails after the spindle came on, the
// spindle stops again before the panel returns.
bool MotionInterruption::Rozhodnuti(const Zapnute& was)
{
    for (;;) {
        Supervisor().SetMoving(false);
        if (!VypniVystupy())
            return false;
        WithdrawStop();
        m_.TH_Bridge.PreruseniStart(kPreruseniCause, PreruseniInfo(IntrSoftware, IntrInputs, Settings().InputStop,
                                                                   Settings().InStopNum, Settings().IntrName));
        IntrDecisionEvent.Wait();
        IntrDecisionEvent.Reset();
        m_.TH_Bridge.PreruseniEnd();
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
        // Preruseni presets 0, so an event without a valid decision does not resume the path.
        if (decision != 1)
            return false;
        TLog::Sys("Usr:IntrDg Cont");
        // An interrupted start dwell brings the operator back to the panel.
        if (was.spindle && !m_.outputs.VretenoSpeed(3, true))
            continue;
        if (was.coolant && !m_.outputs.ChlazeniOn(true))
            continue;
        if (was.airBlow && !m_.outputs.OfukOn(true))
            continue;
        return !CommFailure;
    }
}

void MotionInterruption::Preruseni()
{
    // A click left over from an earlier panel must not answer this one.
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

void MotionInterruption::PreruseniKroky(int32_t level)
{
    // Taken before VypniVystupy, which switches these outputs off.
    const Zapnute was{RStatus.SpindleActive, RStatus.LaserActive, RStatus.CoolantActive, RStatus.AirBlowActive};
    m_.TH_Run.BrzdnaRychlost = 100;
    m_.TH_Run.LastB = 100;
    if (m_.unit.Ip("B100") != kCmdDone || !VypniVystupy())
        return;
    if (m_.unit.Ip("XM100") != kCmdDone)
        return;
    CtiPricinuPreruseni();
    if (CommFailure)
        return;
    // A nested interruption does not lift: the tool stays where that move stopped, and the outer
    // level keeps its own saved state.
    const bool lift = level == 1 && Settings().OnIntrUp;
    PreruseniStav s;
    s.refZ = m_.TH_RefBodGlob.z;
    if (lift && !Zdvihni(s))
        return;
    if (!Rozhodnuti(was) || CommFailure)
        return;
    if (lift && !VratSe(s))
        return;
    if (level == 1 && !Settings().OnIntrUp) {
        m_.unit.Cnt("MU");
        m_.position.CtiPolohu();
        // The handling ran the unit at 100 %; the path resumes at the override shown.
        if (CommFailure || !m_.ObnovKorekciPosuvu())
            return;
    }
    if (level > 1)
        m_.outputs.DoplnProdlevy();
    // The laser returns last, after any descent, while spindle, coolant and air blow are already
    // running when the tool goes down.
    if (was.laser)
        m_.outputs.LaserOn(true);
    m_.unit.Ip("B" + std::to_string(m_.TH_Run.LastB));
    if (CommFailure)
        return;
    m_.unit.Ip("G");
    if (CommFailure)
        return;
    SendQueued("");  // the packet the unit refused when the interruption came
}

}  // namespace mivora
