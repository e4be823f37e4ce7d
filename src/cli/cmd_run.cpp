#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/origin_option.h"
#include "cli/run_session.h"
#include "core/machine_state.h"
#include "machine/cycle_control.h"

namespace mivora::cli {
namespace {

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
    if (int code = 0; !PrepareMachine(line, answers, bridge, code))
        return code;
    if (originGiven)
        RGlob.RefBodGlob = origin;
    if (!Load(line.Plain()[0], line.Has("--adapt")))
        return 1;
    return FollowCycle([&] { return SbtnRunClick(bridge); }, line.Has("--quiet"));
}

CommandRegistrar reg("run",
                     "FILE (--ref | --referenced) [--origin X,Y,Z] [--intr continue|end] [--m0 continue|end] "
                     "[--tool continue|end|measure] [--quiet] [--adapt]",
                     "run an NC program on the machine; --referenced: the machine is referenced already; "
                     "--adapt: adapt a program of another sender",
                     {{{"--ref", false},
                       {"--referenced", false},
                       {"--origin", true},
                       {"--intr", true},
                       {"--m0", true},
                       {"--tool", true},
                       {"--quiet", false},
                       {"--adapt", false}},
                      1,
                      1},
                     RunRun);

}  // namespace
}  // namespace mivora::cli
