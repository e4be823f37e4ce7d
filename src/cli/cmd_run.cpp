#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/command.h"
#include "cli/machine_session.h"
#include "core/conversions.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/number_parse.h"
#include "core/stop_signals.h"
#include "core/ui_bridge.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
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
        // A stop by signal is never answered with "continue".
        const bool cont = answers_.intrContinue && !endRequested_ && StopSignalReceived() == 0;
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

bool ParseAnswers(const Args& args, Answers& a)
{
    const std::string intr = OptionValue(args, "--intr", "end");
    const std::string m0 = OptionValue(args, "--m0", "continue");
    const std::string tool = OptionValue(args, "--tool", "continue");
    if ((intr != "continue" && intr != "end") || (m0 != "continue" && m0 != "end") ||
        (tool != "continue" && tool != "end" && tool != "measure"))
        return false;
    a.intrContinue = intr == "continue";
    a.m0End = m0 == "end";
    a.tool = tool == "end" ? Answers::Tool::End : tool == "measure" ? Answers::Tool::Measure : Answers::Tool::Continue;
    return true;
}

// "--origin X,Y,Z": the work origin in machine coordinates, as the jog dialog sets it.
bool ParseOrigin(const std::string& text, Osy& origin)
{
    float* axes[] = {&origin.x, &origin.y, &origin.z};
    size_t from = 0;
    for (int a = 0; a < 3; ++a) {
        const size_t comma = a < 2 ? text.find(',', from) : text.size();
        double value = 0;
        if (comma == std::string::npos || !ParseNumber(text.substr(from, comma - from), 0, false, value))
            return false;
        *axes[a] = static_cast<float>(value);
        from = comma + 1;
    }
    return true;
}

std::string PositionText(const Osy& p)
{
    return "X=" + TrimBlanks(FormatCoord3(p.x)) + " Y=" + TrimBlanks(FormatCoord3(p.y)) +
           " Z=" + TrimBlanks(FormatCoord3(p.z));
}

// After a communication failure the cycle's own position is not the machine's: the unit
// may still have run its queue. Read again until two reads agree (the machine stands),
// else say that it is unknown.
std::string FinalPosition(const CycleSummary& s)
{
    if (s.konec != CycleSummary::Konec::ChybaKomunikace)
        return PositionText(s.poloha);
    OsyInt previous{};
    bool havePrevious = false;
    for (int read = 0; read < 50; ++read) {
        OsyInt counts;
        if (!ReadMachinePosition(counts))
            break;
        if (havePrevious && counts == previous)
            return PositionText(LiveFyzickaPoloha.Load()) + " (přečteno znovu)";
        previous = counts;
        havePrevious = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "neznámá (naposledy přečteno: " + PositionText(LiveFyzickaPoloha.Load()) + ")";
}

// Runs an NC program on the machine without a window. Exit code 0 the program ran to its
// end, 1 it could not be loaded or started or the link failed, 2 bad arguments, 3 no
// unit, 4 it was ended at an interruption or tool change.
int RunRun(const Args& args)
{
    Answers answers;
    if (args.empty() || args[0].starts_with("--") || !ParseAnswers(args, answers)) {
        std::fprintf(stderr,
                     "usage: mivora-cli run FILE [--ref] [--origin X,Y,Z] [--intr continue|end]\n"
                     "                           [--m0 continue|end] [--tool continue|end|measure] [--quiet]\n");
        return 2;
    }
    RunBridge bridge(answers);
    SetMsgPresenter(std::make_shared<RunMessages>(bridge, answers.m0End));
    LogFollower log;
    if (!ConnectMachine())
        return 3;
    if (const std::string origin = OptionValue(args, "--origin");
        !origin.empty() && !ParseOrigin(origin, RGlob.RefBodGlob)) {
        std::fprintf(stderr, "--origin: X,Y,Z expected, not \"%s\"\n", origin.c_str());
        return 2;
    }
    if (answers.tool == Answers::Tool::Measure)
        RGlob.PohybSens.Tlac = RGlob.PevnySens.Tlac = false;  // nobody is there to press the sensor's button
    if (HasFlag(args, "--ref") && !ReferenceHeadless(bridge))
        return 1;
    if (!Load(args[0]))
        return 1;

    const bool quiet = HasFlag(args, "--quiet");
    if (StopSignalReceived() != 0 || !SbtnRunClick(bridge)) {
        log.Print();
        return 1;
    }
    while (CycleThreadRunning()) {
        if (!quiet)
            log.Print();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const CycleSummary s = WaitCycleEnd();
    if (!quiet)
        log.Print();
    Say("výsledek: " + std::string(KonecText(s.konec)));
    Say("záznamů: " + std::to_string(s.zpracovano) + "/" + std::to_string(s.radku));
    Say("čas: " + TrimBlanks(FormatCoord3(s.sekund)) + " s");
    Say("poloha: " + FinalPosition(s));
    switch (s.konec) {
        case CycleSummary::Konec::Dokonceno:
            return 0;
        case CycleSummary::Konec::Obsluhou:
            return 4;
        default:
            return 1;
    }
}

CommandRegistrar reg(
    "run", "run FILE [--ref] [--origin X,Y,Z] [--intr continue|end] [--m0 continue|end] [--tool continue|end|measure]",
    RunRun);

}  // namespace
}  // namespace mivora::cli
