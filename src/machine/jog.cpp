/*
 * Runs one rapid move to a given point on a thread of its own. The constructor claims the job and
 * stores speed and target, Start launches Execute, and Execute wraps Move with the setup and the
 * hand-back of the motion state. An interrupted jog counts as a normal end; only a refused command
 * or a lost link makes Move return false.
 */
#include "machine/jog.h"

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/ui_bridge.h"
#include "link/transport.h"
#include "machine/safe_stop.h"

namespace mivora {

TJogTh::TJogTh(UiBridge& bridge, double speed, const Osy& target) : MotionLayer(bridge)
{
    TLog::Sys("Dbg:Threads.Jog create");
    CopyFromGlobals();
    TH_Speed = speed;
    TH_Poloha = target;
    TH_LastTimePos = 0;
    runner_.Claim(MachineJob::Jog);
}

TJogTh::~TJogTh()
{
    // The thread's function uses this object, so it must end before the members go.
    runner_.Join();
}

void TJogTh::Start()
{
    runner_.Run([this] {
        Execute();
        TLog::Sys("Dbg:Threads.Jog destruct");
    });
}

void TJogTh::Execute()
{
    // Switched off for the jog and put back after it.
    const bool vk = TH_VKorekceJednotka;
    TH_VKorekceJednotka = false;
    CommFailure = false;
    Supervisor().SetMoving(true);
    // The stop request is left as the dialog set it: a button released before this thread got
    // going must still stop a continuous jog.
    TH_RychloposuvAktivni = true;
    TLog::Sys("Com:=== Jog pojezd ===");
    const bool ok = Move();
    // A lost link needs the full safe stop with retries; after a refused command a position read
    // is enough.
    if (!ok && CommFailure) {
        SafeStopOptions options;
        options.stop = true;
        options.linkRetryMs = LinkStopRetryMs();
        MakeSafe(*this, "jog failed", options);
    } else if (!ok) {
        position.CtiPolohu();
    }
    TH_Bridge.DrawPosition(TH_Run.FyzickaPoloha);
    if (ok)
        TLog::Sys("Com:=== Konec pojezdu rozkladem ===");
    TH_VKorekceJednotka = vk;
    TH_Run.OldAbs = TH_Run.LastAbs;
    HandBack();
    Supervisor().SetMoving(false);
    if (!ok)
        TLog::Sys("dbg:PojezdJogem End err;");
}

bool TJogTh::Move()
{
    position.CtiPolohu();
    if (CommFailure)
        return false;
    // Both points start at the real position, since the speed below is worked out from LastAbs to
    // the target.
    TH_Run.LastAbs = TH_Run.CountPos;
    TH_Run.NewAbs = TH_Run.LastAbs;
    if (unit.Ip("D") != kCmdDone || !interruption.NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita) ||
        unit.Cnt("MU") != kCmdDone ||
        !RezimRychloposuvu(Settings().IpAdr, Settings().AkceleraceG0, Settings().MinKrNaMm, Settings().ShortVector))
        return false;
    TH_Run.NewAbs = position.MmNaKroky(TH_Poloha);
    TH_Run.BrzdnaRychlost = 100;
    if (unit.Ip("B100") != kCmdDone)
        return false;
    TH_Run.LastB = 100;
    const int32_t v = RychlostV(TH_Run.LastAbs, TH_Run.NewAbs, TH_Speed, true);
    if (unit.Ip("V" + std::to_string(v)) != kCmdDone)
        return false;
    TH_Run.LastV = v;
    PosliVektor(false);
    if (!CommFailure && !ReplyFlag)
        PosliVektor(false);  // the zero vector waits for standstill
    if (CommFailure)
        return false;
    // A stop during the jog lands here: the cause is read and the stop withdrawn, then the common
    // ending follows and Move still returns true.
    if (ReplyFlag) {
        interruption.CtiPricinuPreruseni();
        WithdrawStop();
        unit.Ip("D");
        position.CtiPolohu();
        if (CommFailure)
            return false;
        TLog::Sys("Com:=== Preruseno ====");
    }
    if (unit.Cnt("MD") != kCmdDone)
        return false;
    position.CtiPolohu();
    return !CommFailure;
}

}  // namespace mivora
