/*
 * Runs one machine job on a fresh simulated station, makes the link fail, and reports as text the
 * state the unit is left in. ProbeGiveUp fills the callbacks tick, working, ended and gaveUp for
 * the chosen job, so the code after the switch handles all jobs alike, with Until polling them
 * against a time limit. The spindle job alone starts after the failure is set; the others are
 * already at work. An empty verdict means nothing wrong so far and turns into "safe" at the end.
 * The station's state is global, so probes must run one after another.
 */
#include "support/give_up_probe.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "core/conversions.h"
#include "core/event.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/recording_bridge.h"
#include "link/commands.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"
#include "machine/job_journal.h"
#include "machine/jog.h"
#include "machine/machine_supervisor.h"
#include "machine/measurement_dialog_model.h"
#include "machine/measurement_state.h"
#include "machine/referencing.h"
#include "machine/referencing_state.h"
#include "machine/resume_plan.h"
#include "machine/spindle_thread.h"
#include "support/sim_station.h"

namespace mivora::bench {

namespace {

using Clock = std::chrono::steady_clock;
// Simulated seconds per real second: two simulated seconds pass in 2000 / 40 = 50 ms.
constexpr double kTimeScale = 40;
constexpr int kTimeLimitMs = 20;
const Osy kOrigin{60, 60, -10};  // the station's machine starts at 60, 60, 0

// Runs tick on the calling thread about every 2 ms. The condition is tested first, so one that
// already holds succeeds without a tick, even with a limit of zero.
bool Until(const std::function<void()>& tick, const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Counts the lines that contain the text, not its occurrences, so a short text also matches longer
// entries that include it.
size_t LogCount(const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : TLog::SysLines())
        n += line.find(text) != std::string::npos;
    return n;
}

// Builds the test program in memory: tool, spindle and feed records, a plunge to -1, 60 slanted
// cuts and a lift. Cut i ends at X 2i with Y 3 for odd i and 0 for even, so the first ends at 2, 3
// and the last at 120, 0, right below the lift.
std::shared_ptr<const TGcodeData> Zigzag()
{
    auto data = std::make_shared<TGcodeData>();
    std::vector<RGcodeLine> records;
    RGcodeLine t;
    t.CType = kCtTool;
    t.Code = 1;
    records.push_back(t);
    records.push_back(Line(kCtG, 0, {0, 0, 0}));
    RGcodeLine s;
    s.CType = kCtSpindle;
    // The speed travels in the X field; the other two are marked as not given.
    s.XYZ = {10000, float(kNotGiven), float(kNotGiven)};
    records.push_back(s);
    RGcodeLine m3;
    m3.CType = kCtM;
    m3.Code = 3;
    records.push_back(m3);
    RGcodeLine f;
    f.F = 10;
    records.push_back(f);
    records.push_back(Line(kCtG, 1, {0, 0, -1}));
    for (int i = 1; i <= 60; ++i)
        records.push_back(Line(kCtG, 1, {2.0f * float(i), (i % 2) ? 3.0f : 0.0f, -1}));
    records.push_back(Line(kCtG, 0, {120, 0, 0}));
    data->Allocate(records.size());
    for (const RGcodeLine& r : records)
        data->Append(r, "");
    return data;
}

}  // namespace

const char* ProbeName(ProbeJob job)
{
    switch (job) {
        case ProbeJob::Cycle:
            return "cycle";
        case ProbeJob::Resume:
            return "resume";
        case ProbeJob::Referencing:
            return "referencing";
        case ProbeJob::Jog:
            return "jog";
        case ProbeJob::Measurement:
            return "measurement";
        case ProbeJob::Spindle:
            return "spindle";
    }
    // Reached only for a value outside the enum. Leaving out a default case lets compilers warn
    // when a new enumerator has no name.
    return "";
}

const char* ProbeName(ProbeFailure failure)
{
    switch (failure) {
        case ProbeFailure::DamagedReplies:
            return "damaged replies";
        case ProbeFailure::LostReplies:
            return "lost replies";
        case ProbeFailure::DeadLine:
            return "dead line";
        case ProbeFailure::Refused:
            return "refused";
    }
    return "";
}

std::string ProbeGiveUp(ProbeJob job, ProbeFailure failure, bool checksum)
{
    sim::UnitOptions o;
    o.clock = sim::ClockMode::Scaled;
    o.timeScale = kTimeScale;
    o.sensorSurfaceZ = -42.5;
    // The constructor calls this after loading the default configuration and before starting the
    // unit, so these values replace the defaults.
    SimStation station(o, [checksum] {
        Supervisor().Reset();
        ResetReferencingState();
        ResetMeasurementState();
        // Short limits and no pauses let the retries run out quickly in real time.
        RGlob.ErrSleep = 1;
        RGlob.TimeLimitH = RGlob.TimeLimitX = RGlob.TimeLimitP = RGlob.TimeLimitCmd = kTimeLimitMs;
        RGlob.PosSleep = 0;
        LinkTiming quick;
        quick.discardLimit = 5;
        quick.errorPause = 0;
        SetLinkTiming(quick);
        CheckSum = checksum;
        RGlob.RefBodGlob = kOrigin;
        RGlob.OnIntrUp = true;
        IntrEnable = 1 << 7;  // the Stop button
        IntrPolarita = 0;
        Vreteno.LastDir = 5;
        Vreteno.StartDwell = 0.02;
        Vreteno.StopDwell = 0.02;
        OrigOtacky = 10000;
        Limity.z = -80.0f;
        RSens& s = RGlob.PohybSens;
        s.Thick = 10.0;
        s.Tlac = false;
        s.AutoPos = true;
        s.AskAutoPos = false;
        s.UsePos = {true, true, false};
        s.Start = {150.0f, 100.0f, 0.0f};
    });
    station.ConnectForCycle();
    // The referencing probe later reads any value other than 2 as the sign that the job gave up.
    RStatus.RefStatus = 2;
    SetupInterrupts(CntAdr, IntrEnable, IntrPolarita);
    sim::Unit& unit = station.Unit();
    RecordingBridge bridge;
    // These answers stand in for the operator, so the cycle does not wait for a click: an
    // interruption is ended, the other request is continued.
    bridge.AnswerTo("PreruseniStart", [](const UiCall&) {
        SbtnEndClick();
        return 0;
    });
    bridge.AnswerTo("VymenaMidStart", [](const UiCall&) {
        SbtnContClick();
        return 0;
    });
    const auto program = Zigzag();
    const std::string file = (std::filesystem::path(RGlob.ProgramDir) / "job.nc").string();
    // The cycle runs the records from memory; the file only gives the run a path with some
    // content.
    std::ofstream(file) << "the program's text stands for its identity\n";
    const auto moving = [&unit] { return unit.State().queued > 0; };
    // The outputs are active low, 0xFF being all off, so a clear bit 0 means that output is on. X
    // must be past 70, which is program X 10, the end of the fifth cut.
    const auto cutting = [&unit] {
        const sim::UnitState s = unit.State();
        return s.queued > 0 && (s.outputs & 1) == 0 && unit.Position()[0] > kOrigin.x + 10;
    };

    // Declared after the station and the bridge, so an early return destroys these jobs before
    // what they use.
    std::unique_ptr<TRefMachTh> ref;
    std::unique_ptr<TJogTh> jog;
    std::unique_ptr<TSenzorDialog> measurement;
    SpindleRunner spindle;
    std::function<void()> tick = [] {};
    // working is true by default because the spindle job has not started when it is polled. ended
    // and gaveUp stay empty until the switch sets them, and calling an empty std::function throws,
    // so each new job must set both.
    std::function<bool()> working = [] { return true; }, ended, gaveUp;
    const auto cycleEnded = [] { return !CycleThreadRunning(); };
    const auto cycleFailed = [] { return WaitCycleEnd().end != CycleEnd::Completed; };
    switch (job) {
        case ProbeJob::Resume: {
            // A first cycle is stopped while cutting, and its end awaited, to get a journal to
            // resume from. The failure then hits the second run.
            if (!SbtnRunClick(bridge, program, file) || !Until(tick, cutting, std::chrono::seconds(20)))
                return "no start";
            SbtnCycleStopClick();
            WaitCycleEnd();
            JobState journal;
            if (ReadJournal(JournalPath(RGlob.ProgramDir), journal) != JournalRead::Ok ||
                !StartResume(bridge, program, journal, ResumeRecord(*program, journal.RecordDone, 2)))
                return "no resume";
            working = cutting;
            ended = cycleEnded;
            gaveUp = cycleFailed;
            break;
        }
        case ProbeJob::Cycle:
            if (!SbtnRunClick(bridge, program, file))
                return "no start";
            working = cutting;
            ended = cycleEnded;
            gaveUp = cycleFailed;
            break;
        case ProbeJob::Referencing:
            // Cleared before the thread starts, since ended waits for it to become true and would
            // otherwise hold at once.
            RefIdle = false;
            ref = std::make_unique<TRefMachTh>(bridge);
            ref->Start();
            working = moving;
            ended = [] { return bool(RefIdle); };
            gaveUp = [] { return RStatus.RefStatus != 2; };
            break;
        case ProbeJob::Jog:
            jog = std::make_unique<TJogTh>(bridge, 20.0, Osy{150, 150, -10});
            jog->Start();
            working = [&] { return moving() && unit.Position()[0] > kOrigin.x + 5; };
            ended = [&] { return jog->Finished(); };
            // Giving up is recognised by this log text, so a change to the message must be made
            // here too. The station resets the log when it is built, so only this probe's lines
            // count.
            gaveUp = [] { return LogCount("dbg:PojezdJogem End err") > 0; };
            break;
        case ProbeJob::Measurement:
            measurement = std::make_unique<TSenzorDialog>(bridge);
            measurement->SenzorSelect(1);
            measurement->FormShow();
            // The dialog model depends on its timer, so the polling loop calls it here.
            tick = [&] { measurement->TimerTick(); };
            working = [&] { return moving() && unit.Position()[0] > kOrigin.x + 20; };
            ended = [&] { return !measurement->Running(); };
            gaveUp = [] { return MeaState == kMeaFailed; };
            break;
        case ProbeJob::Spindle:
            ended = [&] { return !spindle.Running(); };
            gaveUp = [] { return LogCount("Sys:Make safe (spindle failed)") > 0; };
            break;
    }
    std::string verdict;
    if (!Until(tick, working, std::chrono::seconds(20)))
        verdict = "no start";
    // Taken before the failure is set, so that only a new entry counts as a reaction to it.
    const size_t madeSafe = LogCount("Sys:Make safe");
    if (verdict.empty()) {
        sim::FaultOptions f;
        f.seed = 1;
        // The first two failures end by themselves after a number of replies. The other two last
        // until the faults are cleared below.
        switch (failure) {
            case ProbeFailure::DamagedReplies:
                f.corruptNextReplies = 30;
                break;
            case ProbeFailure::LostReplies:
                f.loseNextReplies = 8;
                break;
            case ProbeFailure::DeadLine:
                f.silent = true;
                break;
            case ProbeFailure::Refused:
                f.refuseNext = 1000000;
                f.refusePrefix = std::string(1, IpAdr);
                break;
        }
        unit.SetFaults(f);
        if (job == ProbeJob::Spindle)
            spindle.Start(bridge, 3, true);
        if (failure == ProbeFailure::DeadLine || failure == ProbeFailure::Refused) {
            // The unit comes back while the station still repeats its stop.
            Until(
                tick, [&] { return LogCount("Sys:Make safe") > madeSafe || ended(); }, std::chrono::seconds(30));
            // Holds the failure for three more time limits, 3 * 20 = 60 ms, before the unit
            // answers again.
            std::this_thread::sleep_for(std::chrono::milliseconds(3 * kTimeLimitMs));
            unit.SetFaults({});
        }
        if (!Until(tick, ended, std::chrono::seconds(30)))
            verdict = "stuck";
    }
    // Also needed when the job is stuck or never started, so that the stop requests below can
    // reach the unit.
    unit.SetFaults({});
    if (verdict.empty()) {
        // A last tick lets the measurement dialog take in the end of its job before gaveUp is
        // asked.
        tick();
        const sim::UnitState then = unit.State();
        std::this_thread::sleep_for(std::chrono::milliseconds(int(2000 / kTimeScale)));
        const sim::UnitState s = unit.State();
        // Joins the findings with commas, so one verdict can name several, such as "moving,
        // queued".
        const auto add = [&verdict](const std::string& what) { verdict += (verdict.empty() ? "" : ", ") + what; };
        if (!gaveUp())
            add("no give-up");
        if (s.position != then.position || (s.sr6 & 0x40))
            add("moving");
        if (s.queued > 0)
            add("queued");
        if (s.outputs != 0xFF)
            add("outputs " + ByteToHex(s.outputs));
        if (s.converterPermille != 0)
            add("converter " + std::to_string(s.converterPermille));
        // The unit must still hold the input settings made at the start, or the Stop button would
        // no longer be watched as configured.
        if (s.intrEnable != IntrEnable || s.intrPolarity != IntrPolarita)
            add("inputs");
        if (job == ProbeJob::Cycle || job == ProbeJob::Resume) {
            JobState journal;
            // A failed cycle must leave a journal that can be read and that raises no objection to
            // resuming.
            if (ReadJournal(JournalPath(RGlob.ProgramDir), journal) != JournalRead::Ok ||
                !ResumeRefusals(journal, true, RGlob.IpIdKpx).empty())
                add("journal");
        }
    }
    // Whatever still runs ends before the station goes.
    PostStop();
    // The cycle may be waiting for a decision on an interruption, which a stop request alone does
    // not answer, so both are repeated until its thread ends.
    while (CycleThreadRunning()) {
        PostStop();
        IntrDecision = 2;
        IntrDecisionEvent.Set();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    WaitCycleEnd();
    jog.reset();
    ref.reset();
    measurement.reset();
    spindle.Join();
    // The link timing is global, so default values are put back for whatever runs next.
    SetLinkTiming({});
    return verdict.empty() ? "safe" : verdict;
}

}  // namespace mivora::bench
