/*
 * Runs text commands through RunControlCommand and checks both the answer and what changed in the
 * simulated unit. One unit serves the whole test, so the rows run in order and the later checks
 * see their combined effect. A request sent to the unit itself then gives the state and log
 * commands something to report.
 */
#include <gtest/gtest.h>

#include "sim/control_channel.h"
#include "sim_test_util.h"

namespace mivora::sim {
namespace {

TEST(ControlChannel, AnswersAndActs)
{
    Unit unit(test::VirtualUnit());
    struct Case {
        const char* line;
        const char* answer;
    } const cases[] = {
        {"press stop", "ok\n"},
        {"press 14", "ok\n"},
        {"release button", "ok\n"},
        {"press 16", "error: no input 16\n"},
        {"tool 12.5", "ok\n"},
        {"fault lost-reply 0.25", "ok\n"},
        {"fault lose-next 2", "ok\n"},
        {"fault refuse-next 3 0V", "ok\n"},
        {"fault refuse-next x 0V", "error: bad value x\n"},
        {"fault busy x", "error: bad value x\n"},
        {"fault nonsense 0.5", "error: unknown fault nonsense\n"},
        {"advance 250", "ok\n"},
        {"jump", "error: unknown command: jump (try help)\n"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunControlCommand(unit, c.line).text, c.answer) << c.line;
    // Input 7 is still pressed and reads 0; "release button" has set input 14 back to 1.
    EXPECT_EQ(unit.State().inputs, 0x7F7F);
    EXPECT_DOUBLE_EQ(unit.State().toolLength, 12.5);
    EXPECT_DOUBLE_EQ(unit.Faults().lostReplyRate, 0.25);
    EXPECT_EQ(unit.Faults().loseNextReplies, 2);
    // The refused "x" row came later and left the 3 in place.
    EXPECT_EQ(unit.Faults().refuseNext, 3);
    EXPECT_EQ(unit.Faults().refusePrefix, "0V");
    EXPECT_DOUBLE_EQ(unit.NowMs(), 250.0);

    // Without this, the pending lose-next would swallow the reply to the next request.
    EXPECT_EQ(RunControlCommand(unit, "fault off").text, "ok\n");
    EXPECT_EQ(unit.Faults().lostReplyRate, 0.0);
    EXPECT_EQ(test::Ask(unit, "0O0,FE"), "0");
    EXPECT_EQ(RunControlCommand(unit, "state").text,
              "state pos=35.000,42.000,-12.000 counter=0,0,0 inputs=7F7F outputs=FE converter=0 "
              "enable=0000 polarity=0000 cause=0000 sr6=00 pending=0 halted=0 queued=0 "
              "checksum=0 tool=12.500 time=250.000\n");
    // Only the request is logged, not the control commands.
    EXPECT_EQ(RunControlCommand(unit, "log").text, "log 1 250.000 !0O0,FE -> 0\nend\n");
    EXPECT_TRUE(RunControlCommand(unit, "quit").quit);
}

}  // namespace
}  // namespace mivora::sim
