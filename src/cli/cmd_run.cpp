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
#include "core/conversions.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/ui_bridge.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"
#include "nc/gcode_config.h"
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

// The work-space check the main window runs after a load: the program's extents moved
// by the work origin must lie inside the machine's travel.
void WorkSpaceCheck()
{
  const Osy lo{RGlob.MinWCS.x + RGlob.RefBodGlob.x, RGlob.MinWCS.y + RGlob.RefBodGlob.y,
               RGlob.MinWCS.z + RGlob.RefBodGlob.z};
  const Osy hi{RGlob.MaxWCS.x + RGlob.RefBodGlob.x, RGlob.MaxWCS.y + RGlob.RefBodGlob.y,
               RGlob.MaxWCS.z + RGlob.RefBodGlob.z};
  constexpr double e = 0.000001;
  struct Check {
    bool failed;
    const char* log;
  } checks[] = {
      {lo.x < -e || lo.x > Limity.x, "Err:Lim.MinX exceeded"}, {hi.x < -e || hi.x > Limity.x, "Err:Lim.MaxX exceeded"},
      {lo.y < -e || lo.y > Limity.y, "Err:Lim.MinY exceeded"}, {hi.y < -e || hi.y > Limity.y, "Err:Lim.MaxY exceeded"},
      {lo.z > e || lo.z < Limity.z, "Err:Lim.MinZ exceeded"},  {hi.z > e || hi.z < Limity.z, "Err:Lim.MaxZ exceeded"},
  };
  bool ok = true;
  for (const Check& c : checks)
    if (c.failed) {
      TLog::Sys(c.log);
      ok = false;
    }
  RStatus.MinMaxStatus = ok ? 2 : 0;
}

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
    case CycleSummary::Konec::Dokonceno: return "dokončeno";
    case CycleSummary::Konec::Obsluhou: return "ukončeno obsluhou";
    default: return "chyba komunikace";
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

void OnInterrupt(int) { StopRequest = true; }  // Ctrl+C is the cycle panel's Stop button

// Runs an NC program on the machine without a window. Exit code 0 the program ran to its
// end, 1 it could not be loaded or started or the link failed, 2 bad arguments, 3 no
// unit, 4 it was ended at an interruption or tool change.
int RunRun(const Args& args)
{
  Answers answers;
  if (args.empty() || args[0].starts_with("--") || !ParseAnswers(args, answers)) {
    std::fprintf(stderr,
                 "usage: mivora-cli run FILE [--ref] [--intr continue|end] [--m0 continue|end]\n"
                 "                           [--tool continue|end|measure] [--quiet]\n");
    return 2;
  }
  RunBridge bridge(answers);
  SetMsgPresenter(std::make_shared<RunMessages>(bridge, answers.m0End));
  LogFollower log;
  if (!ConnectMachine())
    return 3;
  LoadGcodeConfig();
  UpdateDerivedMotion();  // the defaults alone leave the lowest steps per mm unset
  // As the main window's first showing leaves them.
  MulPosuv = 1.0;
  MulOtacky = 1.0;
  Vreteno.LastDir = 5;
  if (HasFlag(args, "--ref") && !ReferenceHeadless(bridge))
    return 1;
  if (!Load(args[0]))
    return 1;

  const bool quiet = HasFlag(args, "--quiet");
  if (!SbtnRunClick(bridge)) {
    log.Print();
    return 1;
  }
  std::signal(SIGINT, OnInterrupt);
  while (CycleThreadRunning()) {
    if (!quiet)
      log.Print();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const CycleSummary s = WaitCycleEnd();
  std::signal(SIGINT, SIG_DFL);
  if (!quiet)
    log.Print();
  Say("výsledek: " + std::string(KonecText(s.konec)));
  Say("záznamů: " + std::to_string(s.zpracovano) + "/" + std::to_string(s.radku));
  Say("čas: " + FormatTrimmed(s.sekund) + " s");
  Say("poloha: X=" + TrimBlanks(FormatCoord3(s.poloha.x)) + " Y=" + TrimBlanks(FormatCoord3(s.poloha.y)) +
      " Z=" + TrimBlanks(FormatCoord3(s.poloha.z)));
  switch (s.konec) {
    case CycleSummary::Konec::Dokonceno: return 0;
    case CycleSummary::Konec::Obsluhou: return 4;
    default: return 1;
  }
}

CommandRegistrar reg("run", "run FILE [--ref] [--intr continue|end] [--m0 continue|end] [--tool continue|end|measure]",
                     RunRun);

}  // namespace
}  // namespace mivora::cli
