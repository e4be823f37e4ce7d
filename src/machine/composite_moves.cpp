/*
 * Builds whole movements out of single vectors: a rapid split into legs, an arc cut as chords, and
 * a standalone travel that prepares the unit before it moves. TH_Run carries the state between the
 * steps, with speeds worked out from LastAbs to NewAbs. CommFailure or ReplyFlag ends a sequence
 * early. Parking is the standalone travel with a target built from the settings.
 */
#include "core/event_log.h"
#include "core/ui_bridge.h"
#include "link/transport.h"
#include "machine/clock.h"
#include "machine/machine_supervisor.h"
#include "machine/motion_layer.h"

namespace mivora {

// False on an interruption as well as on a failure, so the caller sends no further leg after
// either.
bool MotionLayer::PosliRychle(const OsyInt& target)
{
    TH_Run.NewAbs = target;
    PosliV(RychlostV(TH_Run.LastAbs, TH_Run.NewAbs, Settings().Rychloposuv, true));
    if (CommFailure)
        return false;
    PosliVektor(false);
    return !CommFailure && !ReplyFlag;
}

void MotionLayer::RychloposuvZ()
{
    // PosliRychle overwrites NewAbs with each leg, so the goal is kept here and put back at the
    // end, even after a refused B100.
    const OsyInt target = TH_Run.NewAbs;
    TH_Run.BrzdnaRychlost = 100;
    uint8_t r = unit.Ip("B100");
    if (r == kCmdDone) {
        TH_Run.LastB = 100;
        RapidLegs legs = PlanRapid(TH_Run.LastAbs, target, false);
        for (int i = 0; i < legs.count && PosliRychle(legs.leg[i]); ++i) {
        }
    }
    TH_Run.NewAbs = target;
}

void MotionLayer::RychloposuvZCekej()
{
    const OsyInt target = TH_Run.NewAbs;
    TH_Run.BrzdnaRychlost = 100;
    if (unit.Ip("B100") != kCmdDone) {
        TH_Run.NewAbs = target;
        return;
    }
    TH_Run.LastB = 100;
    RapidLegs legs = PlanRapid(TH_Run.LastAbs, target, true);
    bool sent = PosliRychle(legs.leg[0]) && PosliRychle(legs.leg[1]);
    TH_Run.NewAbs = target;
    if (!sent)
        return;
    PosliVektor(false);  // the unit refuses this zero vector until the legs are done
    if (!CommFailure && !ReplyFlag)
        position.CtiPolohu();
}

void MotionLayer::Oblouk(uint8_t plane, const Osy& start, const Osy& centre, const Osy& end, bool clockwise,
                         std::size_t nextLine)
{
    const ArcPlan arc = PlanArc(plane, start, centre, end, clockwise, Settings().OsOut);
    // The arc's junction speed comes from its first chord, taken in the plane.
    TH_Run.NewAbs = position.ProgramNaKroky(PrvniBodOblouku(plane, start, centre, end, clockwise, Settings().OsOut));
    // The speed handed over grows with the radius: with VmaxR1 at 100, a radius of 5 gives 500.
    int32_t b = RychlostV(TH_Run.LastAbs, TH_Run.NewAbs, arc.r * Settings().VmaxR1, false);
    TH_Run.BrzdnaRychlost = b;
    unit.Ip("B" + std::to_string(b));
    TH_Run.LastB = b;
    if (CommFailure)
        return;
    for (int i = 1; i <= arc.n; ++i) {
        TH_Run.NewAbs = position.ProgramNaKroky(ArcPoint(arc, i));
        // Only the last chord looks beyond the arc, to fit the braking speed to the cut that
        // follows.
        if (i == arc.n && lookAhead_ && lookAhead_->PristiBod(nextLine, end, TH_NextAbs)) {
            NastavBrzdnou();
            if (CommFailure)
                return;
        }
        if (!RychlostVektoru() || !PosliSPrerusenim(JeNavazny(TH_Run.NewAbs, TH_Run.LastAbs, TH_Run.OldAbs)))
            return;
    }
}

bool MotionLayer::PojezdRozkladem(const Osy& target)
{
    CommFailure = false;
    Supervisor().SetMoving(true);
    WithdrawStop();
    TH_RychloposuvAktivni = true;
    TLog::Sys("Com:=== Pojezd rozkladem ===");
    auto fail = [] {
        Supervisor().SetMoving(false);
        return false;
    };
    position.CtiPolohu();
    if (CommFailure)
        return fail();
    // The legs are planned from LastAbs, so it has to match the counter before the first one.
    TH_Run.LastAbs = TH_Run.CountPos;
    TH_Run.NewAbs = TH_Run.LastAbs;
    if (unit.Ip("D") != kCmdDone || !interruption.NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita) ||
        unit.Cnt("MU") != kCmdDone ||
        !RezimRychloposuvu(Settings().IpAdr, Settings().AkceleraceG0, Settings().MinKrNaMm, Settings().ShortVector))
        return fail();
    TH_Run.NewAbs = position.MmNaKroky(target);
    RychloposuvZCekej();
    if (CommFailure)
        return fail();
    // Taken now, because the recovery commands below set ReplyFlag afresh.
    bool result = !ReplyFlag;
    if (!result) {
        interruption.CtiPricinuPreruseni();
        SleepMs(10);
        WithdrawStop();
        unit.Ip("D");
        position.CtiPolohu();
        if (CommFailure)
            return fail();
        TLog::Sys("Com:=== Preruseno ====");
    }
    // Sent after a handled interruption too, to follow the MU above.
    if (unit.Cnt("MD") != kCmdDone)
        return fail();
    position.CtiPolohu();
    TLog::Sys("Com:=== Konec pojezdu rozkladem ===");
    Supervisor().SetMoving(false);
    return result;
}

Osy MotionLayer::ParkovaciCil() const
{
    // Axes without UsePark keep their last read position: at (10, 20, 5) with only z used and
    // Parkovani.z at 50, the target is (10, 20, 50).
    Osy target = TH_Run.FyzickaPoloha;
    if (Settings().UsePark.x)
        target.x = Settings().Parkovani.x;
    if (Settings().UsePark.y)
        target.y = Settings().Parkovani.y;
    if (Settings().UsePark.z)
        target.z = Settings().Parkovani.z;
    return target;
}

bool MotionLayer::Zaparkuj()
{
    TH_Bridge.ShowPark(true);
    bool result = PojezdRozkladem(ParkovaciCil());
    TH_Bridge.ShowPark(false);
    return result;
}

bool MotionLayer::VParkovaciPoloze() const
{
    // Compares the last read position, so read it first, as the end of the cycle does.
    return TH_Run.FyzickaPoloha == ParkovaciCil();
}

}  // namespace mivora
