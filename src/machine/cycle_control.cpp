#include "machine/cycle_control.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/ui_bridge.h"
#include "link/transport.h"
#include "machine/cycle.h"
#include "nc/program_store.h"

namespace mivora {
namespace {

// The one cycle thread and what its last run did.
struct CycleSlot {
    std::mutex mutex;
    std::thread thread;
    CycleSummary summary;
};
CycleSlot& Slot()
{
    static CycleSlot slot;
    return slot;
}

bool Check(bool passes, const char* log, const char* text, TMsgType type, int help)
{
    if (passes)
        return true;
    TLog::Sys(log);
    ShowMsgDialog(text, type, help);
    return false;
}

bool MachineThreadRuns()
{
    for (int i = ThreadRun.kFirst; i <= ThreadRun.kLast; ++i)
        if (ThreadRun[i])
            return true;
    return false;
}

void PrepareSharedState()
{
    ClearOperatorRequests();
    LastAbs = CountPos;
    NewAbs = LastAbs;
    CommFailure = false;
    IntrLevel = 0;
    IntrDecision = 0;
    SetPacketMode(PackEn);
    Posuv = 100.0;
    OrigPosuv = 100.0;
    MulPosuv = 1.0;
    MulOtacky = 1.0;
    OrigOtacky = Vreteno.MinOtacky;
    RVymenaNastroje& v = RGlob.Vymena;
    v.PrvniNastroj = true;
    v.ProvedenoPrvniMereni = false;
    v.RefBodGlobZPrvnihoNastroje = RGlob.RefBodGlob.z;
    v.PrvniMereni = 0;
    v.Index = 0;
}

CycleSummary::Konec ToSummary(TCycleTh::Konec k)
{
    switch (k) {
        case TCycleTh::Konec::Obsluhou:
            return CycleSummary::Konec::Obsluhou;
        case TCycleTh::Konec::ChybaKomunikace:
            return CycleSummary::Konec::ChybaKomunikace;
        default:
            return CycleSummary::Konec::Dokonceno;
    }
}

// A link that failed under a running program stops the machine where it is; the
// operator must hear of it, whatever the communication-error setting says.
void ReportCommFailure(std::size_t record)
{
    TLog::Sys("Err:Cycle ended by communication failure (record " + std::to_string(record + 1) + ")");
    ShowMsgDialog(
        "Obrábění bylo ukončeno: selhala komunikace s jednotkou KPX.\r\n"
        "Stroj stojí na řádku " +
            std::to_string(record + 1) + " programu. Zkontrolujte připojení a polohu stroje.",
        TMsgType::mtError, 0);
}

void RunCycle(UiBridge& bridge, std::unique_ptr<TCycleTh> cycle, std::chrono::steady_clock::time_point start)
{
    cycle->Execute();
    CycleSummary summary;
    summary.konec = ToSummary(cycle->TH_Konec);
    summary.zpracovano = cycle->TH_Zpracovano;
    summary.radku = cycle->TH_Program->size();
    summary.sekund = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    summary.poloha = cycle->TH_FyzickaPoloha;
    const std::size_t record = cycle->TH_PosledniRadek;
    cycle.reset();
    {
        std::lock_guard lock(Slot().mutex);
        Slot().summary = summary;
    }
    DoneCycle(bridge);
    if (summary.konec == CycleSummary::Konec::ChybaKomunikace)
        ReportCommFailure(record);
}

}  // namespace

namespace {

bool LinkCheck()
{
    return Check(LinkReady, "Err:KPX is not connected", "Stroj není připojen", TMsgType::mtWarning, 27);
}

bool RefCheck()
{
    return Check(RStatus.RefStatus == 2 || !RGlob.RequireRefmoveOk, "Err:machine lock (Ref not Ok)",
                 "Strojem není možné hýbat dokud\r\nNalezení počátku nebude provedeno úspešně.", TMsgType::mtError, 29);
}

}  // namespace

bool MachineLock()
{
    return LinkCheck() &&
           Check(RStatus.DataStatus == 2, "Err:File is not opened", "Není co obrábět", TMsgType::mtWarning, 28) &&
           RefCheck() &&
           Check(RStatus.MinMaxStatus == 2, "Err:WorkSpace limits exceeded", "Strojní dráhy mimo prostor stroje",
                 TMsgType::mtError, 30);
}

bool MachineMovable()
{
    return LinkCheck() && RefCheck();
}

bool SbtnRunClick(UiBridge& bridge)
{
    std::shared_ptr<const NcProgram> loaded = LoadedProgram();
    return SbtnRunClick(bridge, std::shared_ptr<const TGcodeData>(loaded, &loaded->GcodeData));
}

bool SbtnRunClick(UiBridge& bridge, std::shared_ptr<const TGcodeData> program)
{
    TLog::Sys("Usr:Menu cycle start");
    if (MachineThreadRuns())
        return false;  // the start button is hidden then; an input's start press is ignored
    if (!MachineLock()) {
        DoneCycle(bridge);
        return false;
    }
    WaitCycleEnd();  // the previous cycle's thread, long finished, is joined here
    PrepareSharedState();
    bridge.CycleStart(RGlob.ListoutTimInterval);
    CycleRunning = true;
    MotionActive = true;
    auto cycle = std::make_unique<TCycleTh>(bridge, std::move(program));
    std::lock_guard lock(Slot().mutex);
    Slot().thread = std::thread(RunCycle, std::ref(bridge), std::move(cycle), std::chrono::steady_clock::now());
    return true;
}

void DoneCycle(UiBridge& bridge)
{
    TLog::Sys("Dbg:Threads.Cycle destruct");
    ThreadRun[4] = false;
    SetPacketMode(false);
    bridge.CycleEnd();
    CycleRunning = false;
    MotionActive = false;
}

bool CycleThreadRunning()
{
    return ThreadRun[4];
}

CycleSummary WaitCycleEnd()
{
    std::thread finished;
    {
        std::lock_guard lock(Slot().mutex);
        finished = std::move(Slot().thread);
    }
    if (finished.joinable())
        finished.join();
    std::lock_guard lock(Slot().mutex);
    return Slot().summary;
}

void SbtnCycleStopClick()
{
    StopRequest = true;
}
void SbtnFeedOvrPlusClick()
{
    FeedOverrideUp = true;
}
void SbtnFeedovrMinusClick()
{
    FeedOverrideDown = true;
}
void SbtnSpinOvrPlusClick()
{
    SpindleOverrideUp = true;
}
void SbtnSpinovrMinusClick()
{
    SpindleOverrideDown = true;
}

CycleIndicatorChanges CycleStateTimerTimer(CycleIndicatorView& view)
{
    const std::array<bool, kIndCount> now{RStatus.SpindleActive, RStatus.LaserActive, RStatus.CoolantActive,
                                          RStatus.AirBlowActive, RStatus.RapidActive, RStatus.IntrActive};
    CycleIndicatorChanges changes;
    changes.on = now;
    for (int i = 0; i < kIndCount; ++i)
        changes.changed[i] = now[i] != view.shown[i];
    view.shown = now;
    const Osy pos = LiveFyzickaPoloha.Load();
    if (!(pos == view.position)) {
        changes.redrawPosition = true;
        changes.position = pos;
        view.position = pos;
    }
    return changes;
}

}  // namespace mivora
