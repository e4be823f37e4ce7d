#include <cstdio>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/run_session.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "machine/resume_offer.h"

namespace mivora::cli {
namespace {

// --back N: a whole number of records, 0 or more.
bool ParseBack(const std::string& text, std::size_t& back)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    back = std::stoul(text);
    return true;
}

// Resumes the job that stopped without ending, from its journal: the question (answered by
// the global --yes), the program loaded and checked unchanged, then the cycle from `--back`
// records before the stop with the journal's origin and tool. Exit codes as run; 5 when there
// is no job to resume or the operator declined.
int RunResume(const CommandLine& line)
{
    Answers answers;
    std::string error;
    if (!ParseAnswers(line, answers, error))
        return UsageError("resume", error);
    std::size_t back = 0;
    if (line.Has("--back") && !ParseBack(line.Value("--back"), back))
        return UsageError("resume", "--back: a whole number of records expected, not \"" + line.Value("--back") + "\"");
    if (line.Has("--ref") && line.Has("--referenced"))
        return UsageError("resume", "--ref and --referenced exclude each other");

    const ResumeOffer offer = FindResumeOffer();
    if (!offer.Available) {
        std::printf(offer.Damaged ? "Deník úlohy nelze přečíst nebo je poškozený, navázání není možné.\n"
                                  : "Žádná nedokončená úloha.\n");
        return 5;
    }
    if (ShowMsgDialog(offer.Question, TMsgType::mtSeriousQuestion, 0) != kMsgOk)
        return 5;

    RunBridge bridge(answers);
    SetMsgPresenter(std::make_shared<RunMessages>(bridge, answers.m0End));
    if (int code = 0; !PrepareMachine(line, answers, bridge, code))
        return code;
    if (!LoadForResume(offer.Journal))
        return 1;
    if (const auto refusals = LoadedResumeRefusals(offer.Journal); !refusals.empty()) {
        for (const std::string& r : refusals)
            Say(r);
        return 1;
    }
    return FollowCycle([&] { return StartLoadedResume(bridge, offer.Journal, back); }, line.Has("--quiet"));
}

CommandRegistrar reg("resume",
                     "(--ref | --referenced) [--back N] [--intr continue|end] [--m0 continue|end] "
                     "[--tool continue|end|measure] [--quiet]",
                     "resume the job that stopped without ending (--yes answers its question)",
                     {{{"--ref", false},
                       {"--referenced", false},
                       {"--back", true},
                       {"--intr", true},
                       {"--m0", true},
                       {"--tool", true},
                       {"--quiet", false}},
                      0,
                      0},
                     RunResume);

}  // namespace
}  // namespace mivora::cli
