#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/command.h"
#include "cli/machine_session.h"
#include "cli/origin_option.h"
#include "core/conversions.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/ui_bridge.h"
#include "link/commands.h"
#include "machine/cycle_control.h"
#include "machine/estimate.h"
#include "machine/interruption.h"
#include "machine/station.h"
#include "nc/loader.h"

namespace mivora::cli {
namespace {

std::mutex& OutputLock()
{
    static std::mutex lock;
    return lock;
}

void Say(const std::string& text)
{
    std::lock_guard lock(OutputLock());
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// What the absent operator answers.
struct Answers {
    bool intrContinue = false;  // interruption panel: continue, else end
    bool m0End = false;         // after the M0 message: stop and take the interruption answer
    enum class Tool { Continue, End, Measure } tool = Tool::Continue;
};

// The window's side of the cycle, answered from the options.
class RunBridge : public UiBridge {
public:
    explicit RunBridge(const Answers& answers) : answers_(answers) {}

    void PreruseniStart(const std::string& cause, const std::string& info) override
    {
        const bool cont = answers_.intrContinue && !endRequested_;
        Say("# " + cause + ": " + info + " -> " + (cont ? "pokračovat" : "ukončit"));
        cont ? SbtnContClick() : SbtnEndClick();
    }
    void VymenaStart() override { measured_ = false; }
    void VymenaMidStart(int index, const std::string& info) override
    {
        (void)index;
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
    void ShowSensorDialog(int type) override { ShowSensorDialogHeadless(*this, type); }
    void ShowTool(const std::string& tool, const std::string& desc, const std::string& info) override
    {
        (void)info;
        Say("# " + tool + (desc.empty() ? "" : " (" + desc + ")"));
    }
    // After the M0 message the run ends at the next interruption.
    void RequestEnd() { endRequested_ = true; }

private:
    const Answers answers_;
    std::atomic<bool> endRequested_{false};
    bool measured_ = false;  // cycle thread only
};

// Messages go to the terminal; the M0 stop may turn into the end of the run.
class RunMessages : public MsgPresenter {
public:
    RunMessages(RunBridge& bridge, bool m0End) : bridge_(bridge), m0End_(m0End) {}
    uint8_t ShowMsg(const MsgRequest& r) override
    {
        Say("[" + std::string(MsgTypeName(r.Type)) + "] " + Plain(r.Text));
        if (m0End_ && r.Text.starts_with("Program stop")) {
            bridge_.RequestEnd();
            StopRequest = true;
        }
        return IsQuestion(r.Type) ? kMsgCancel : kMsgOk;
    }
    void ShowPlain(const std::string& text) override { Say(Plain(text)); }

private:
    // The texts use CRLF line breaks; a terminal wants LF.
    static std::string Plain(std::string text)
    {
        std::erase(text, '\r');
        return text;
    }
    RunBridge& bridge_;
    const bool m0End_;
};

// Prints the event log lines that came since the last call.
class LogFollower {
public:
    // What the log holds now (the unit's saved history included) is not printed.
    LogFollower()
    {
        const std::vector<std::string> lines = TLog::SysLines();
        if (!lines.empty())
            last_ = lines.back();
    }
    void Print()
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

private:
    std::string last_;
};

bool Load(const std::string& file)
{
    TLoadData loader;
    if (!loader.Start(file)) {
        std::fprintf(stderr, "%s: soubor neexistuje\n", file.c_str());
        return false;
    }
    loader.Wait();
    loader.OnTimer();  // hands the program over as the load dialog's timer does
    if (loader.ErrCode() != 0)
        return false;
    WorkSpaceCheck();
    return true;
}

const char* KonecText(CycleSummary::Konec k)
{
    switch (k) {
        case CycleSummary::Konec::Dokonceno:
            return "dokončeno";
        case CycleSummary::Konec::Obsluhou:
            return "ukončeno obsluhou";
        default:
            return "chyba komunikace";
    }
}

// False with the reason when an answer is not one of its choices.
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
    if (!error.empty())
        return false;
    a.intrContinue = intr == "continue";
    a.m0End = m0 == "end";
    a.tool = tool == "end" ? Answers::Tool::End : tool == "measure" ? Answers::Tool::Measure : Answers::Tool::Continue;
    return true;
}

void OnInterrupt(int)
{
    StopRequest = true;
}  // Ctrl+C is the cycle panel's Stop button

// Runs an NC program on the machine without a window. Exit code 0 the program ran to its
// end, 1 it could not be loaded or started or the link failed, 2 bad arguments, 3 no
// unit, 4 it was ended at an interruption or tool change.
int RunRun(const CommandLine& line)
{
    Answers answers;
    std::string error;
    if (!ParseAnswers(line, answers, error))
        return UsageError("run", error);
    Osy origin;
    const bool originGiven = line.Has("--origin");
    if (originGiven && !ParseOriginOption(line.Value("--origin"), origin))
        return UsageError("run",
                          "--origin: three plain numbers X,Y,Z expected (X, Y at or above 0, Z at or below 0), not \"" +
                              line.Value("--origin") + "\"");
    if (line.Has("--ref") && line.Has("--referenced"))
        return UsageError("run", "--ref and --referenced exclude each other");
    RunBridge bridge(answers);
    SetMsgPresenter(std::make_shared<RunMessages>(bridge, answers.m0End));
    LogFollower log;
    if (!ConnectMachine())
        return 3;
    if (originGiven)
        RGlob.RefBodGlob = origin;
    if (answers.tool == Answers::Tool::Measure)
        RGlob.PohybSens.Tlac = RGlob.PevnySens.Tlac = false;  // nobody is there to press the sensor's button
    // Without a window nobody sees the reference indicator, so the start check "machine
    // referenced" always applies: referenced now (--ref), or on the operator's word (--referenced).
    RGlob.RequireRefmoveOk = true;
    if (line.Has("--ref") && !ReferenceHeadless(bridge))
        return 1;
    if (line.Has("--referenced"))
        RStatus.RefStatus = 2;
    if (!Load(line.Plain()[0]))
        return 1;

    const bool quiet = line.Has("--quiet");
    TakeRefusal();  // only the cycle's own refusals count below
    if (!SbtnRunClick(bridge)) {
        log.Print();
        if (RStatus.RefStatus != 2)
            std::fprintf(stderr,
                         "Stroj není referencován: použijte --ref (reference před spuštěním), nebo "
                         "--referenced, když víte, že stroj referencován je.\n");
        return 1;
    }
    std::signal(SIGINT, OnInterrupt);
    // The time left, now and then, as the cycle panel shows it.
    constexpr int kRemainingEvery = 100;  // ticks of 100 ms
    for (int tick = 1; CycleThreadRunning(); ++tick) {
        if (!quiet)
            log.Print();
        if (!quiet && tick % kRemainingEvery == 0)
            if (const double left = CycleRemainingSeconds(); left >= 0)
                Say("# zbývá " + FormatDuration(left));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const CycleSummary s = WaitCycleEnd();
    std::signal(SIGINT, SIG_DFL);
    if (!quiet)
        log.Print();
    Say("výsledek: " + std::string(KonecText(s.konec)));
    Say("záznamů: " + std::to_string(s.zpracovano) + "/" + std::to_string(s.radku));
    Say("čas: " + TrimBlanks(FormatCoord3(s.sekund)) + " s");
    if (const double left = CycleRemainingSeconds(); left >= 0)
        Say("zbývá: " + TrimBlanks(FormatCoord3(left)) + " s (odhad " +
            TrimBlanks(FormatCoord3(CycleEstimateSeconds())) + " s)");
    Say("poloha: X=" + TrimBlanks(FormatCoord3(s.poloha.x)) + " Y=" + TrimBlanks(FormatCoord3(s.poloha.y)) +
        " Z=" + TrimBlanks(FormatCoord3(s.poloha.z)));
    // A failed link may be the unit refusing a value: say which.
    if (const std::optional<Refusal> refusal = TakeRefusal(); refusal && s.konec != CycleSummary::Konec::Dokonceno)
        Say(RefusalText(*refusal));
    switch (s.konec) {
        case CycleSummary::Konec::Dokonceno:
            return 0;
        case CycleSummary::Konec::Obsluhou:
            return 4;
        default:
            return 1;
    }
}

CommandRegistrar reg("run",
                     "FILE (--ref | --referenced) [--origin X,Y,Z] [--intr continue|end] [--m0 continue|end] "
                     "[--tool continue|end|measure] [--quiet]",
                     "run an NC program on the machine; --referenced: the machine is referenced already",
                     {{{"--ref", false},
                       {"--referenced", false},
                       {"--origin", true},
                       {"--intr", true},
                       {"--m0", true},
                       {"--tool", true},
                       {"--quiet", false}},
                      1,
                      1},
                     RunRun);

}  // namespace
}  // namespace mivora::cli
