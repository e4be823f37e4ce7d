/*
 * Runs a program's cycle from the terminal, with the operator's decisions fixed beforehand.
 * ParseAnswers turns the options into Answers, which RunBridge uses whenever the cycle asks at an
 * interruption or a tool change. RunMessages prints the messages and can mark the run for ending
 * through the bridge it shares. FollowCycle needs a prepared machine and a loaded program; it
 * polls the cycle thread, prints new log lines and turns the summary into the exit code.
 */
#include "cli/run_session.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/adapt_option.h"
#include "cli/machine_session.h"
#include "core/conversions.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/stop_signals.h"
#include "link/commands.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
#include "machine/estimate.h"
#include "machine/interruption.h"
#include "machine/job_journal.h"
#include "machine/station.h"
#include "nc/adapt_load.h"
#include "nc/loader.h"

namespace mivora::cli {
namespace {

std::mutex& OutputLock()
{
    static std::mutex lock;
    return lock;
}

// The texts use CRLF line breaks; a terminal wants LF.
std::string Plain(std::string text)
{
    std::erase(text, '\r');
    return text;
}

const char* KonecText(CycleEnd k)
{
    switch (k) {
        case CycleEnd::Completed:
            return "dokončeno";
        case CycleEnd::ByOperator:
            return "ukončeno obsluhou";
        case CycleEnd::OutOfTravel:
            return "dráha mimo prostor stroje";
        default:
            return "chyba komunikace";
    }
}

std::string PositionText(const Osy& p)
{
    return "X=" + TrimBlanks(FormatCoord3(p.x)) + " Y=" + TrimBlanks(FormatCoord3(p.y)) +
           " Z=" + TrimBlanks(FormatCoord3(p.z));
}

// A run that failed or was ended read the machine again at its end: the position is the
// machine's only when that read showed it standing.
std::string FinalPosition(const CycleSummary& s)
{
    // Not standing means the last read cannot be given as the final position, so the live value is
    // shown as the last one known only.
    if (!s.standing)
        return "neznámá (naposledy přečteno: " + PositionText(LiveFyzickaPoloha.Load()) + ")";
    if (s.end == CycleEnd::LinkFailure)
        return PositionText(s.position) + " (přečteno znovu)";
    return PositionText(s.position);
}

}  // namespace

void Say(const std::string& text)
{
    // Held over print and flush together, so lines said by the cycle thread and by the polling
    // loop do not mix.
    std::lock_guard lock(OutputLock());
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

bool ParseAnswers(const CommandLine& line, Answers& a, std::string& error)
{
    const std::string intr = line.Value("--intr", "end");
    const std::string m0 = line.Value("--m0", "continue");
    const std::string tool = line.Value("--tool", "continue");
    if (intr != "continue" && intr != "end")
        error = "--intr: continue or end expected, not \"" + intr + "\"";
    else if (m0 != "continue" && m0 != "end")
        error = "--m0: continue or end expected, not \"" + m0 + "\"";
    else if (tool != "continue" && tool != "end" && tool != "measure")
        error = "--tool: continue, end or measure expected, not \"" + tool + "\"";
    // The text itself is the failure flag, so error must be empty on entry.
    if (!error.empty())
        return false;
    a.intrContinue = intr == "continue";
    a.m0End = m0 == "end";
    a.tool = tool == "end" ? Answers::Tool::End : tool == "measure" ? Answers::Tool::Measure : Answers::Tool::Continue;
    return true;
}

void RunBridge::PreruseniStart(const std::string& cause, const std::string& info)
{
    // A stop by signal is never answered with "continue".
    // A signal is the operator's stop, not "end and park": the machine stays where it stopped.
    if (StopSignalReceived() != 0) {
        Say("# " + cause + ": " + info + " -> ukončit (signál)");
        SbtnEndHereClick();
        return;
    }
    // A requested end wins over --intr continue. The request is never withdrawn, so each later
    // interruption of this bridge is answered with end as well.
    const bool cont = answers_.intrContinue && !endRequested_;
    Say("# " + cause + ": " + info + " -> " + (cont ? "pokračovat" : "ukončit"));
    cont ? SbtnContClick() : SbtnEndClick();
}

void RunBridge::VymenaMidStart(int index, const std::string& info)
{
    (void)index;
    // Measuring is chosen once per tool change. When the panel comes again after the measurement,
    // measured_ is set and the answer falls through to continue; VymenaStart clears the flag for
    // the next change.
    if (answers_.tool == Answers::Tool::Measure && !measured_) {
        measured_ = true;
        Say("# Výměna: " + info + " -> měřit");
        SbtnPevSenzClick();
        return;
    }
    const bool cont = answers_.tool != Answers::Tool::End;
    Say("# Výměna: " + info + " -> " + (cont ? "pokračovat" : "ukončit"));
    cont ? SbtnContClick() : SbtnEndClick();
}

void RunBridge::ShowSensorDialog(int type)
{
    ShowSensorDialogHeadless(*this, type);
}

void RunBridge::ShowTool(const std::string& tool, const std::string& desc, const std::string& info)
{
    (void)info;
    Say("# " + tool + (desc.empty() ? "" : " (" + desc + ")"));
}

uint8_t RunMessages::ShowMsg(const MsgRequest& r)
{
    Say("[" + std::string(MsgTypeName(r.Type)) + "] " + Plain(r.Text));
    if (m0End_ && r.Text.starts_with("Program stop")) {
        // The request is set before the stop is posted, so the interruption that the stop brings
        // already finds it and ends the run even with --intr continue.
        bridge_.RequestEnd();
        PostStop();
    }
    // Questions get the fixed answer, which is Cancel unless the constructor was given another
    // one; other messages are simply acknowledged.
    return IsQuestion(r.Type) ? questionAnswer_ : kMsgOk;
}

void RunMessages::ShowPlain(const std::string& text)
{
    Say(Plain(text));
}

LogFollower::LogFollower()
{
    const std::vector<std::string> lines = TLog::SysLines();
    if (!lines.empty())
        last_ = lines.back();
}

// Finds the line printed last, searching from the newest, and prints what follows it. With last_
// "b" and a log of a, b, c, d the start index is 2 and c and d are printed. If the remembered line
// is no longer in the log, the index stays 0 and the whole log is printed.
void LogFollower::Print()
{
    const std::vector<std::string> lines = TLog::SysLines();
    size_t from = 0;
    if (!last_.empty()) {
        for (size_t i = lines.size(); i-- > 0;)
            if (lines[i] == last_) {
                from = i + 1;
                break;
            }
    }
    for (size_t i = from; i < lines.size(); ++i)
        Say(lines[i]);
    if (!lines.empty())
        last_ = lines.back();
}

bool PrepareMachine(const CommandLine& line, const Answers& answers, RunBridge& bridge, int& code)
{
    // The code is set ahead of each step that can fail: 3 for the connection, 1 for the reference.
    // A successful return leaves 1 in it, so the value counts only together with false.
    code = 3;
    if (!ConnectMachine())
        return false;
    if (answers.tool == Answers::Tool::Measure)
        RGlob.PohybSens.Tlac = RGlob.PevnySens.Tlac = false;  // nobody is there to press the sensor's button
    // Set after ConnectMachine, whose start-up reads the parameter file, so the check applies
    // whatever the user's settings say.
    RGlob.RequireRefmoveOk = true;
    code = 1;
    if (line.Has("--ref") && !ReferenceHeadless(bridge))
        return false;
    // 2 is the value FollowCycle takes as referenced.
    if (line.Has("--referenced"))
        RStatus.RefStatus = 2;
    return true;
}

bool Load(const std::string& file, bool adapt)
{
    TLoadData loader;
    AdaptedLoad load;
    // A load fails in two ways: it may not get through at all, or it may end with an error code.
    if (!LoadAdapting(loader, file, adapt, load) || load.ErrCode != 0)
        return false;
    WorkSpaceCheck();
    return true;
}

bool LoadForResume(const JobState& journal)
{
    if (journal.Adaptation.empty())
        return Load(journal.Program, false);
    // The same adaptation of the same text, or the records would not be those that ran.
    const AdaptResult adapted = AdaptFile(journal.Program, journal.AdaptedTool);
    // All three must agree: the file still needs adapting, the same adaptations were applied, and
    // the hash of the resulting text matches the journal's.
    if (!adapted.Adapted || adapted.Keys() != journal.Adaptation ||
        AdaptedTextHash(adapted.Text) != journal.AdaptedHash) {
        Say("Přizpůsobený program " + journal.Program +
            " se od přerušení změnil (jiný přizpůsobený text nebo jiné předpoklady), navázání není možné.");
        return false;
    }
    Say("program přizpůsoben jako při přerušeném běhu (adapted: " + adapted.Keys() + ")");
    LogAdaptation(journal.Program, adapted);
    TLoadData loader;
    if (!loader.Start(journal.Program, AdaptedLoaderSettings(LoaderSettings::FromMachine(), adapted)))
        return false;
    // Waits for the loader and then makes one OnTimer call by hand before the error code is read.
    loader.Wait();
    loader.OnTimer();
    if (loader.ErrCode() != 0)
        return false;
    WorkSpaceCheck();
    return true;
}

int FollowCycle(const std::function<bool()>& start, bool quiet)
{
    LogFollower log;
    TakeRefusal();  // only the cycle's own refusals count below
    // A stop signal that came before this point keeps the cycle from being started at all.
    if (StopSignalReceived() != 0 || !start()) {
        log.Print();
        if (RStatus.RefStatus != 2)
            std::fprintf(stderr,
                         "Stroj není referencován: použijte --ref (reference před spuštěním), nebo "
                         "--referenced, když víte, že stroj referencován je.\n");
        return 1;
    }
    // The time left, now and then, as the cycle panel shows it.
    constexpr int kRemainingEvery = 100;  // ticks of 100 ms
    for (int tick = 1; CycleThreadRunning(); ++tick) {
        if (!quiet)
            log.Print();
        // With a tick of 100 ms the remaining time appears about every 10 s. A negative value
        // means there is no estimate, and nothing is said.
        if (!quiet && tick % kRemainingEvery == 0)
            if (const double left = CycleRemainingSeconds(); left >= 0)
                Say("# zbývá " + FormatDuration(left));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const CycleSummary s = WaitCycleEnd();
    // Printed once more after the end, for the lines that came after the loop's last look at the
    // log.
    if (!quiet)
        log.Print();
    Say("výsledek: " + std::string(KonecText(s.end)));
    Say("záznamů: " + std::to_string(s.processed) + "/" + std::to_string(s.records));
    Say("čas: " + TrimBlanks(FormatCoord3(s.seconds)) + " s");
    // Nothing is left of an ended run: the estimate stands beside the time it took.
    if (const double estimate = CycleEstimateSeconds(); estimate >= 0)
        Say("odhad: " + TrimBlanks(FormatCoord3(estimate)) + " s");
    Say("poloha: " + FinalPosition(s));
    // A failed link may be the unit refusing a value: say which.
    if (const std::optional<Refusal> refusal = TakeRefusal(); refusal && s.end != CycleEnd::Completed)
        Say(RefusalText(*refusal));
    // Leaving the travel range and a failed link both give 1; only the operator's end has a code
    // of its own.
    switch (s.end) {
        case CycleEnd::Completed:
            return 0;
        case CycleEnd::ByOperator:
            return 4;
        default:
            return 1;
    }
}

}  // namespace mivora::cli
