/*
 * Starts a machine run on its own thread and clears up behind it. The start button and a resume
 * both pass through Start, which checks the machine, takes the lease, joins the previous thread,
 * resets the shared run state and hands lease, cycle and journal to RunCycle. RunCycle runs the
 * program, closes the journal, reports an early stop and stores a summary; it then releases the
 * lease and switches the window back through DoneCycle. The thread handle and the summary sit in
 * one slot behind one mutex. The panel's buttons just post requests, and the indicator timer
 * compares the state flags with what was last drawn.
 */
#include "machine/cycle_control.h"
#include "machine/machine_supervisor.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "core/conversions.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/ui_bridge.h"
#include "link/transport.h"
#include "machine/cycle.h"
#include "machine/estimate.h"
#include "machine/resume_plan.h"
#include "machine/safe_stop.h"
#include "machine/station.h"
#include "nc/gcode_config.h"
#include "nc/program_store.h"

namespace mivora {
namespace {

// The largest index stands for a fresh start, because record 0 is itself a valid place to resume
// from.
constexpr std::size_t kNoResume = std::size_t(-1);

// The one cycle thread and what its last run did.
struct CycleSlot {
    // Guards both fields below: the cycle thread writes the summary while the starting side stores
    // or takes out the thread.
    std::mutex mutex;
    std::thread thread;
    CycleSummary summary;
};
// Destroying a std::thread that is still joinable ends the process, so the last run has to be
// joined through WaitCycleEnd before statics are destroyed.
CycleSlot& Slot()
{
    static CycleSlot slot;
    return slot;
}

// Hands the condition back as its result, so checks can be chained with && and the chain stops at
// the first failure with a single log line and dialog.
bool Check(bool passes, const char* log, const char* text, TMsgType type, int help)
{
    if (passes)
        return true;
    TLog::Sys(log);
    ShowMsgDialog(text, type, help);
    return false;
}

// Runs after the previous thread is joined and before the new cycle and its estimate copy these
// globals; called later, it would leave them with the last run's values.
void PrepareSharedState()
{
    ClearOperatorRequests();
    // Both positions begin at the counted position, so no distance lies between them before the
    // first record.
    LastAbs = CountPos;
    NewAbs = LastAbs;
    CommFailure = false;
    IntrLevel = 0;
    IntrDecision = 0;
    SetPacketMode(PackEn);
    // CaptureEstimateSetup repeats these starting feeds for the time estimate; a change here has
    // to be made there too.
    Posuv = 100.0;
    OrigPosuv = 100.0;
    MulPosuv = 1.0;
    MulOtacky = 1.0;
    OrigOtacky = Vreteno.MinOtacky;
    RVymenaNastroje& v = RGlob.Vymena;
    // A fresh run has no measured tool yet. The present origin Z is kept as the first tool's
    // reference; for a resume, Start overwrites these fields with the journal's values.
    v.PrvniNastroj = true;
    v.ProvedenoPrvniMereni = false;
    v.RefBodGlobZPrvnihoNastroje = RGlob.RefBodGlob.z;
    v.PrvniMereni = 0;
    v.Index = 0;
}

// A link that failed under a running program stops the machine where it is; the
// operator must hear of it, whatever the communication-error setting says. It says the
// machine stands only when it was read standing after the failure.
void ReportCommFailure(std::size_t record, bool standing)
{
    // Record indexes count from 0 inside the program, while the operator and the log see them from
    // 1: index 41 is reported as 42.
    TLog::Sys("Err:Cycle ended by communication failure (record " + std::to_string(record + 1) + ")");
    const std::string line = std::to_string(record + 1);
    ShowMsgDialog(standing ? "Obrábění bylo ukončeno: selhala komunikace s jednotkou KPX.\r\n"
                             "Stroj stojí na řádku " +
                                 line + " programu. Zkontrolujte připojení a polohu stroje."
                           : "Obrábění bylo ukončeno na řádku " + line +
                                 " programu: selhala komunikace s jednotkou KPX.\r\n" + kMayStillMoveText,
                  TMsgType::mtError, 0);
}

// The default branch serves LinkFailure. A completed run does not get here, as RunCycle asks for a
// text only when the end is something else.
const char* KonecText(CycleEnd k)
{
    switch (k) {
        case CycleEnd::ByOperator:
            return "ukončeno obsluhou";
        case CycleEnd::OutOfTravel:
            return "dráha mimo prostor stroje";
        default:
            return "selhala komunikace";
    }
}

// Where a run that did not reach its end stopped, for the operator and the log: the record
// and its text, the positions, tool, spindle, feed and the cause.
void ReportStop(const TCycleTh& c)
{
    const std::size_t record = c.TH_PosledniRadek;
    const std::string text = GcodeLineToText(*c.TH_Program, record, int(record + 1));
    const Osy mcs = c.TH_Run.FyzickaPoloha;
    // Program coordinates are machine coordinates less the work origin: machine X 120 with the
    // origin at 100 is shown as WCS X 20.
    const Osy wcs{mcs.x - c.TH_RefBodGlob.x, mcs.y - c.TH_RefBodGlob.y, mcs.z - c.TH_RefBodGlob.z};
    auto coord = [](const Osy& p) {
        return "X=" + TrimBlanks(FormatCoord3(p.x)) + " Y=" + TrimBlanks(FormatCoord3(p.y)) +
               " Z=" + TrimBlanks(FormatCoord3(p.z));
    };
    const std::string report = "Záznam " + std::to_string(record + 1) + ": " + text + "\r\nMCS: " + coord(mcs) +
                               "\r\nWCS: " + coord(wcs) + "\r\nNástroj: T" + std::to_string(c.TH_Job.Tool) +
                               "  Otáčky: " + std::to_string(int(c.outputs.TH_OrigOtacky)) +
                               "  Posuv: " + FormatTrimmed(c.TH_Posuv) + " mm/s\r\nPříčina: " + KonecText(c.TH_Konec);
    TLog::Sys("Sys:Cycle stopped at record " + std::to_string(record + 1) + " (" + KonecText(c.TH_Konec) + ")");
    TLog::Sys("Sys:  " + text + " MCS " + coord(mcs) + " WCS " + coord(wcs) + " T" + std::to_string(c.TH_Job.Tool));
    // Out of travel and an operator's end get their dialog here. A failed link is only logged at
    // this point; RunCycle shows its message last, once the machine lease is free.
    if (c.TH_Konec == CycleEnd::OutOfTravel)
        ShowMsgDialog(std::string("Obrábění bylo zastaveno: dráha by v ose ") + TravelAxisName(c.TH_OutOfTravel) +
                          " vyjela mimo prostor stroje.\r\n" + report +
                          (c.TH_Standing ? "" : std::string("\r\n") + kMayStillMoveText),
                      TMsgType::mtError, 0);
    // A machine not read standing raises this message from information to error and adds the
    // warning that it may still move.
    if (c.TH_Konec == CycleEnd::ByOperator)
        ShowMsgDialog("Obrábění bylo ukončeno obsluhou.\r\n" + report +
                          (c.TH_Standing ? "" : std::string("\r\n") + kMayStillMoveText),
                      c.TH_Standing ? TMsgType::mtInfo : TMsgType::mtError, 0);
}

// A resume: where it starts, the program's state there, and the station's own work origin,
// which gives way to the journal's for the resumed run only.
struct Resume {
    std::size_t from = kNoResume;
    ResumeModal modal;
    // Saved before the journal's origin replaces it, so it can be put back when the start check
    // refuses or the run ends.
    Osy stationOrigin;
};

// The journal's origin in place of the station's (or back), with the travel checked again for
// it: the start check and the limits indicator judge the origin the program runs with.
void UseOrigin(const Osy& origin)
{
    RGlob.RefBodGlob = origin;
    WorkSpaceCheck();
}

// Body of the cycle thread, which owns the lease, the cycle and the journal. The order of the
// steps matters: what the reports and the summary need is read from the cycle before it is
// destroyed, and the lease is held until the summary is stored.
void RunCycle(UiBridge& bridge, MachineLease lease, std::unique_ptr<TCycleTh> cycle,
              std::chrono::steady_clock::time_point start, std::unique_ptr<JobJournal> journal, Resume resume)
{
    // The cycle only borrows the journal. It is destroyed further down while the journal still
    // exists, so the pointer stays valid for its whole life.
    cycle->TH_Journal = journal.get();
    if (resume.from == kNoResume)
        cycle->Execute();
    else
        cycle->ExecuteFrom(resume.from, resume.modal);
    // There is no journal for a program without a file, or when the file's identity could not be
    // read.
    if (journal) {
        if (cycle->TH_Konec == CycleEnd::Completed)
            journal->Finish();
        else
            journal->Abandon(KonecText(cycle->TH_Konec));
    }
    // Has to come before the reset below, since the report reads positions, tool and feed straight
    // from the cycle.
    if (cycle->TH_Konec != CycleEnd::Completed)
        ReportStop(*cycle);
    CycleSummary summary;
    summary.end = cycle->TH_Konec;
    summary.processed = cycle->TH_Zpracovano;
    summary.records = cycle->TH_Program->size();
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    summary.position = cycle->TH_Run.FyzickaPoloha;
    summary.standing = cycle->TH_Standing;
    // Kept apart because the communication message is shown after the cycle object is gone.
    const std::size_t record = cycle->TH_PosledniRadek;
    cycle.reset();
    // The window draws with the origin: it changes on the window's thread.
    if (resume.from != kNoResume)
        bridge.OnWindowThread([&] { UseOrigin(resume.stationOrigin); });
    {
        // Stored while the lease is still held, so a start that waits for the lease finds the
        // summary of the finished run in place.
        std::lock_guard lock(Slot().mutex);
        Slot().summary = summary;
    }
    // Released before DoneCycle, so the machine is already free when the window is told that the
    // cycle has ended.
    lease.Release();
    DoneCycle(bridge);
    if (summary.end == CycleEnd::LinkFailure)
        ReportCommFailure(record, summary.standing);
}

}  // namespace

namespace {

bool LinkCheck()
{
    return Check(LinkReady, "Err:KPX is not connected", "Stroj není připojen", TMsgType::mtWarning, 27);
}

bool RefCheck()
{
    // Passes with RefStatus 2, or in any state when the configuration does not require the
    // reference move.
    return Check(RStatus.RefStatus == 2 || !RGlob.RequireRefmoveOk, "Err:machine lock (Ref not Ok)",
                 "Strojem není možné hýbat dokud\r\nNalezení počátku nebude provedeno úspešně.", TMsgType::mtError, 29);
}

}  // namespace

// The && chain stops at the first failure, so the operator gets one message. The last check
// depends on the work origin, which is why a resume puts the journal's origin in place before
// calling this.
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
    // The pointer refers to the records inside the loaded program but shares ownership of the
    // whole program, so loading another one cannot free the records under a running cycle.
    return SbtnRunClick(bridge, std::shared_ptr<const TGcodeData>(loaded, &loaded->GcodeData), loaded->FileName);
}

namespace {

// The journal of a run of `file`, begun with the run's start state; none without a file.
std::unique_ptr<JobJournal> BeginJournal(const std::string& file, JobState& state)
{
    if (file.empty() || RGlob.ProgramDir.empty())
        return nullptr;
    state.Program = file;
    // Without the file's size, time and hash a later resume could not tell whether the file is
    // unchanged, so the run goes on without a journal.
    if (!ProgramIdentity(file, state.ProgramSize, state.ProgramTime, state.ProgramHash))
        return nullptr;
    state.Unit = RGlob.IpIdKpx;
    // The adaptation is noted only when the loaded program is the file being run and was really
    // adapted.
    if (const auto loaded = LoadedProgram(); loaded && loaded->FileName == file && loaded->Adapted.Adapted()) {
        state.Adaptation = loaded->Adapted.Keys;
        state.AdaptedHash = loaded->Adapted.Hash;
        state.AdaptedTool = loaded->Adapted.Tool;
    }
    state.Origin = RGlob.RefBodGlob;
    state.Position = FyzickaPoloha;
    auto journal = std::make_unique<JobJournal>(JournalPath(RGlob.ProgramDir));
    // The state is filled in by reference; Start then copies the same state into the cycle, so its
    // later updates carry the identity written here.
    journal->Begin(state);
    return journal;
}

bool Start(UiBridge& bridge, std::shared_ptr<const TGcodeData> program, const std::string& file, JobState job,
           std::size_t resumeFrom)
{
    TLog::Sys("Usr:Menu cycle start");
    // The start button is disabled while another job holds the machine; an input's start
    // press is refused the same way.
    std::string busy;
    // Asks first because this call supplies the text of what holds the machine. The actual claim
    // is the Acquire below, which can still come back empty.
    if (!Supervisor().MayAcquire(MachineJob::Cycle, &busy)) {
        ShowMsgDialog(busy, TMsgType::mtWarning, 0);
        return false;
    }
    // The station's origin is captured here, before the next step may replace it.
    Resume resume{resumeFrom, {}, RGlob.RefBodGlob};
    if (resumeFrom != kNoResume)
        UseOrigin(job.Origin);
    if (!MachineLock()) {
        // The refused resume gives the station its own origin back, together with the travel check
        // that belongs to it.
        if (resumeFrom != kNoResume)
            UseOrigin(resume.stationOrigin);
        DoneCycle(bridge);
        return false;
    }
    MachineLease lease = Supervisor().Acquire(MachineJob::Cycle);
    if (!lease)
        return false;
    WaitCycleEnd();  // the previous cycle's thread, long finished, is joined here
    PrepareSharedState();
    // Must follow PrepareSharedState, which has just set the tool-change fields for a fresh run.
    if (resumeFrom != kNoResume) {
        resume.modal = ModalStateBefore(*program, Config, RGlob.TabLayer, resumeFrom);
        // A tool measured before is measured again: the origin Z moves by its change in length.
        RVymenaNastroje& v = RGlob.Vymena;
        v.PrvniNastroj = false;
        v.ProvedenoPrvniMereni = job.ToolMeasured;
        v.RefBodGlobZPrvnihoNastroje = job.Origin.z;
        v.PrvniMereni = job.ToolReading;
    }
    // The estimate takes a snapshot of the globals, so it starts only after they are prepared,
    // including a resume's measurement state.
    CycleEstimateStart(program, resumeFrom == kNoResume ? 0 : resumeFrom);
    bridge.CycleStart(RGlob.ListoutTimInterval);
    Supervisor().SetMoving(true);
    auto journal = BeginJournal(file, job);
    auto cycle = std::make_unique<TCycleTh>(bridge, program);
    // By now BeginJournal has filled in the job; copied any earlier, the cycle's updates would
    // lack the file's identity.
    cycle->TH_Job = job;
    // Held until the handle is stored. A very short run cannot write its summary before that,
    // since it needs the same mutex.
    std::lock_guard lock(Slot().mutex);
    // The thread takes its own copy of its arguments, so the bridge goes in by std::ref and has to
    // outlive the run. Assigning over a joinable thread would end the process; WaitCycleEnd above
    // has emptied the slot.
    Slot().thread = std::thread(RunCycle, std::ref(bridge), std::move(lease), std::move(cycle),
                                std::chrono::steady_clock::now(), std::move(journal), resume);
    return true;
}

}  // namespace

bool SbtnRunClick(UiBridge& bridge, std::shared_ptr<const TGcodeData> program, const std::string& file)
{
    return Start(bridge, std::move(program), file, JobState{}, kNoResume);
}

// The tool is compared before the origin is touched, so a refusal here leaves nothing to undo. The
// journal's state then becomes the new run's job state.
bool StartResume(UiBridge& bridge, std::shared_ptr<const TGcodeData> program, const JobState& journal, std::size_t from)
{
    TLog::Sys("Usr:Resume " + journal.Program + " at record " + std::to_string(from + 1));
    // The journal's origin Z holds for its own tool only: another tool would cut at the depth
    // of the difference in their lengths.
    if (const int32_t tool = ResumeTool(*program, RGlob.TabLayer, from); tool != journal.Tool) {
        const std::string record = std::to_string(from + 1);
        TLog::Sys("Err:Resume record " + record + " is cut by T" + std::to_string(tool) + ", the job's tool is T" +
                  std::to_string(journal.Tool));
        ShowMsgDialog("Záznam " + record + " obrábí nástroj T" + std::to_string(tool) +
                          ", úloha se zastavila s nástrojem T" + std::to_string(journal.Tool) +
                          ".\r\nNavázat lze jen v úseku nástroje T" + std::to_string(journal.Tool) + ".",
                      TMsgType::mtError, 0);
        return false;
    }
    return Start(bridge, std::move(program), journal.Program, journal, from);
}

// Also called by Start when a check refuses, so it has to work without a cycle having run.
void DoneCycle(UiBridge& bridge)
{
    TLog::Sys("Dbg:Threads.Cycle destruct");
    SetPacketMode(false);
    bridge.CycleEnd();
    Supervisor().SetMoving(false);
}

bool CycleThreadRunning()
{
    return Supervisor().CycleActive();
}

// Takes the thread out under the lock but joins it without: the ending cycle needs the same mutex
// to store its summary, and joining under it would block both. A second call finds no thread and
// returns the last summary again.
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
    PostStop();
}
// Like the other override buttons, this leaves a request and returns without changing the feed
// itself.
void SbtnFeedOvrPlusClick()
{
    Requests().Post(OperatorRequest::FeedUp);
}
void SbtnFeedovrMinusClick()
{
    Requests().Post(OperatorRequest::FeedDown);
}
void SbtnSpinOvrPlusClick()
{
    Requests().Post(OperatorRequest::SpindleUp);
}
void SbtnSpinovrMinusClick()
{
    Requests().Post(OperatorRequest::SpindleDown);
}

CycleIndicatorChanges CycleStateTimerTimer(CycleIndicatorView& view)
{
    // The order must match the CycleIndicator enum, whose values index this array and the view's.
    const std::array<bool, kIndCount> now{RStatus.SpindleActive, RStatus.LaserActive, RStatus.CoolantActive,
                                          RStatus.AirBlowActive, RStatus.RapidActive, RStatus.IntrActive};
    CycleIndicatorChanges changes;
    changes.on = now;
    for (int i = 0; i < kIndCount; ++i)
        changes.changed[i] = now[i] != view.shown[i];
    view.shown = now;
    // Loaded once, so the position compared, returned and remembered is the same one even while
    // the machine moves.
    const Osy pos = LiveFyzickaPoloha.Load();
    if (!(pos == view.position)) {
        changes.redrawPosition = true;
        changes.position = pos;
        view.position = pos;
    }
    return changes;
}

}  // namespace mivora
