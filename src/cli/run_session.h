#pragma once
// What the headless runs of a program share (run, resume): the absent operator's answers,
// the window's side of the cycle and its messages on the terminal, the log as it goes, the
// program's load, and the cycle from its start to the summary and exit code.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "core/message_port.h"
#include "core/ui_bridge.h"
#include "machine/job_journal.h"

namespace mivora::cli {

// One line on the terminal (whole, even from several threads).
void Say(const std::string& text);

// What the absent operator answers.
struct Answers {
    bool intrContinue = false;  // interruption panel: continue, else end
    bool m0End = false;         // after the M0 message: stop and take the interruption answer
    enum class Tool { Continue, End, Measure } tool = Tool::Continue;
};

// --intr, --m0, --tool; false with the reason when an answer is not one of its choices.
bool ParseAnswers(const CommandLine& line, Answers& a, std::string& error);

// The window's side of the cycle, answered from the options.
class RunBridge : public UiBridge {
public:
    explicit RunBridge(const Answers& answers) : answers_(answers) {}

    void PreruseniStart(const std::string& cause, const std::string& info) override;
    void VymenaStart() override { measured_ = false; }
    void VymenaMidStart(int index, const std::string& info) override;
    void ShowSensorDialog(int type) override;
    void ShowTool(const std::string& tool, const std::string& desc, const std::string& info) override;
    // After the M0 message the run ends at the next interruption.
    void RequestEnd() { endRequested_ = true; }

private:
    const Answers answers_;
    std::atomic<bool> endRequested_{false};
    bool measured_ = false;  // cycle thread only
};

// Messages go to the terminal; the M0 stop may turn into the end of the run. Questions are
// answered `questionAnswer`.
class RunMessages : public MsgPresenter {
public:
    RunMessages(RunBridge& bridge, bool m0End, uint8_t questionAnswer = kMsgCancel)
        : bridge_(bridge), m0End_(m0End), questionAnswer_(questionAnswer)
    {
    }
    uint8_t ShowMsg(const MsgRequest& r) override;
    void ShowPlain(const std::string& text) override;

private:
    RunBridge& bridge_;
    const bool m0End_;
    const uint8_t questionAnswer_;
};

// Prints the event log lines that came since the last call.
class LogFollower {
public:
    // What the log holds now (the unit's saved history included) is not printed.
    LogFollower();
    void Print();

private:
    std::string last_;
};

// Connects and makes the machine ready as the options say: without a window nobody sees the
// reference indicator, so the start check "machine referenced" always applies: referenced
// now (--ref) or on the operator's word (--referenced); with --tool measure the sensors
// measure without their button. False with the exit code (1 failed, 3 no unit) in `code`.
bool PrepareMachine(const CommandLine& line, const Answers& answers, RunBridge& bridge, int& code);

// Loads an NC program as the load dialog does (adapted when `adapt` and the dialect refuses
// it or flags its feeds) and checks it against the work space.
bool Load(const std::string& file, bool adapt);
// Loads the program of a journal: adapted again alike when it ran adapted, refused when the
// adapted text is no longer the one that ran.
bool LoadForResume(const JobState& journal);

// Starts the cycle with `start` and follows it to its end: the log as it goes (unless
// quiet), then the summary. Exit code 0 the program ran to its end, 1 it could not be
// started or the link failed, 4 it was ended at an interruption or tool change.
int FollowCycle(const std::function<bool()>& start, bool quiet);

}  // namespace mivora::cli
