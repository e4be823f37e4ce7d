// The link on a line that fails: damaged reads, a line that goes dead, a unit that
// refuses a packet for good, a lost identification, and a stop while a packet waits.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/commands.h"
#include "link/connection.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "link_test_support.h"
#include "message_recorder.h"

namespace mivora {
namespace {

using test::LinkTest;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// A peer that answers one command from a list in turn (then repeats the last answer)
// and every other request with "0 00".
test::ScriptedPeer::Handler AnswerInTurn(std::string command, Lines answers)
{
    auto next = std::make_shared<size_t>(0);
    return test::WithRepeatRequest([command, answers, next](const std::string& line) {
        if (line != command)
            return std::string("0 00");
        const size_t i = std::min(*next, answers.size() - 1);
        ++*next;
        return answers[i];
    });
}

struct ReadCase {
    const char* name;
    const char* command;
    Lines answers;
    int value;  // -1: the read fails with the communication error
};
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedReadTest : public LinkTest, public ::testing::WithParamInterface<ReadCase> {};

// Without checksums a reply counts only when the next one agrees; an unreadable one is
// read again. Input reads and interruption causes alike.
TEST_P(DamagedReadTest, ReadIsTrustedOnlyWhenTwoRepliesAgree)
{
    const ReadCase& c = GetParam();
    ServeScript(AnswerInTurn(c.command, c.answers));
    OpenLink();
    IndexedArray<std::string, 0, 15> names;
    names[0] = "Intr0";
    if (std::string(c.command) == "!0I1") {
        const uint16_t word = ReadInputWord('0');
        EXPECT_EQ(CommFailure, c.value < 0);
        if (c.value >= 0) {
            EXPECT_EQ(word & 0xFF, c.value);
        }
    } else {
        EXPECT_EQ(ReadInterruptCause(KpxAddresses{}, false, names), c.value >= 0);
        if (c.value >= 0) {
            EXPECT_EQ(IntrInputs & 0xFF, c.value);
            EXPECT_TRUE(test::LogLines("Sys:intr cause:Intr0").empty() == (c.value == 0));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DamagedReadTest,
    ::testing::Values(ReadCase{"InputNotHexIsReadAgain", "!0I1", {"0 Z3", "0 03", "0 03"}, 3},
                      ReadCase{"InputDamagedDigitIsOutvoted", "!0I1", {"0 07", "0 03", "0 03"}, 3},
                      ReadCase{"InputNeverReadableFails", "!0I1", {"0 Z3"}, -1},
                      ReadCase{"CauseDamagedIntoAnInputIsReadAgain", "!0SR4", {"0 01", "0 00", "0 00"}, 0},
                      ReadCase{"RealCauseStands", "!0SR4", {"0 01", "0 01"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged position reply can still parse; one beyond the travel by more than the
// counter can count is read again, not taken for the machine's position.
TEST_F(LinkTest, PositionBeyondTheTravelIsReadAgain)
{
    Limity = Osy{210, 190, -50};
    KrNaMm = Osy{200, 200, 200};
    ServeScript(AnswerInTurn("!0P4", {"0 900400,200,0,", "0 400,200,0,"}));
    OpenLink();
    OsyInt counts;
    ASSERT_TRUE(ReadMachinePosition(counts));
    EXPECT_EQ(counts, (OsyInt{400, 200, 0}));
    EXPECT_FALSE(CommFailure);
    EXPECT_EQ(ReadCounter('0', counts), PositionRead::kRead);  // the peer now repeats the good one
}

// A pocket sends the same vector many times in a row. The unit's record cannot tell two
// equal commands apart, so a lost request of the second would read as done: every
// vector must still run exactly once.
TEST_F(LinkTest, EqualCommandsInARowEachRunOnceWhenRequestsAreLost)
{
    sim::UnitOptions options = test::InstantUnit();
    options.queueCapacity = 1000;
    sim::Unit& unit = ServeSim(options);
    OpenLink();
    sim::FaultOptions faults;
    faults.seed = 5;
    faults.lostRequestRate = 0.05;
    unit.SetFaults(faults);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(SendQueued("0C140"), kCmdDone) << i;
    EXPECT_EQ(unit.ExecutedCount("0C140"), 200u);
    EXPECT_GT(unit.Stats().lostRequests, 5u);
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// The simulator dies: the next exchange reports the line gone at once instead of
// waiting out every time limit and repeat, without spinning, and tells the operator once.
TEST_F(LinkTest, DeadLineIsReportedAtOnceWithoutSpinning)
{
    auto messages = test::MessageRecorder::Install();
    RGlob.TimeLimitP = RGlob.TimeLimitCmd = 1000;
    RGlob.ErrSleep = 50;
    ServeSim(test::InstantUnit());
    OpenLink();
    ASSERT_EQ(SendCmd("0P4"), kCmdDone);
    server_->Stop();

    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuMs();
    EXPECT_NE(SendCmd("0P4"), kCmdDone);
    EXPECT_NE(SendCmd("0C100"), kCmdDone);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(CommFailure);
    EXPECT_LT(took, 300ms);
    EXPECT_LT(ThreadCpuMs() - cpuStart, 100.0);
    ASSERT_EQ(messages->Shown().size(), 1u);
    EXPECT_NE(messages->Shown()[0].Text.find("přerušeno"), std::string::npos);
    EXPECT_EQ(test::LogLines("Err:Com line gone").size(), 1u);

    std::string line;
    const double cpuRead = ThreadCpuMs();
    EXPECT_FALSE(ComReadLine(500, line));  // returns at once
    EXPECT_LT(ThreadCpuMs() - cpuRead, 20.0);

    // The unit is back: connecting opens the port afresh.
    ServeSim(test::InstantUnit());
    EXPECT_TRUE(KpxConnect(false));
    EXPECT_EQ(SendCmd("0P4"), kCmdDone);
}

// One lost reply to the identification query does not fail the connection.
TEST_F(LinkTest, IdentificationIsAskedAgainAfterALostReply)
{
    sim::Unit& unit = ServeSim(test::InstantUnit());
    sim::FaultOptions faults;
    faults.loseNextReplies = 1;
    unit.SetFaults(faults);
    ASSERT_TRUE(ComOpen(1, 4, 'n', 8, 1, false));
    RefreshLinkSettings();
    EXPECT_EQ(KpxIdentify(false), 2);
}

std::string Step(int i)
{
    return "0C" + std::to_string(10 + i) + "," + std::to_string(i % 5);
}

// Runs `work` on a thread; when it does not end in time the unit falls silent so that
// it ends with a failure instead of hanging the test.
bool EndsInTime(sim::Unit& unit, const std::function<void()>& work, std::chrono::seconds limit = 10s)
{
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(limit) == std::future_status::ready)
        return true;
    sim::FaultOptions silent;
    silent.silent = true;
    unit.SetFaults(silent);
    done.wait();
    return false;
}

// A unit whose queue is shorter than a packet refuses it as "not now" for ever: the
// link notices that the idle unit keeps refusing, logs it and sends shorter packets.
TEST_F(LinkTest, PacketLongerThanTheUnitsQueueIsShortened)
{
    sim::UnitOptions options = test::InstantUnit();
    options.queueCapacity = 11;  // PackLen is 12
    sim::Unit& unit = ServeSim(options);
    OpenLink();
    SetPacketMode(true);
    ASSERT_TRUE(EndsInTime(unit, [] {
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(SendQueued(Step(i)), kCmdDone);
        ASSERT_EQ(FlushPacket(), kCmdDone);
    }));
    Lines moved;
    for (const std::string& cmd : test::ExecutedCommands(unit))
        if (cmd.rfind("0C", 0) == 0)
            moved.push_back(cmd);
    ASSERT_EQ(moved.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(moved[i], Step(i));
    EXPECT_EQ(test::LogLines("Com: ===Packet refused (12)").size(), 1u);
}

// The unit's queue is full and stays full (its clock stands): the packet is refused as
// busy again and again. A stop request meanwhile goes out as the very next request,
// and the packet then waits for the interruption handling. (Without checksums a "busy"
// is first checked with the unit's record, one or two requests more.)
TEST_F(LinkTest, StopRequestOvertakesAPacketTheUnitRefusesAsBusy)
{
    CheckSum = true;
    sim::UnitOptions options;
    options.clock = sim::ClockMode::Virtual;
    options.queueCapacity = 16;
    sim::Unit& unit = ServeSim(options);
    OpenLink();
    ASSERT_TRUE(SetCheckSumMode(true));
    SetPacketMode(true);
    ASSERT_TRUE(EndsInTime(unit, [] {
        for (int i = 0; i < 23; ++i)
            ASSERT_EQ(SendQueued(Step(i)), kCmdDone);  // the first packet of 12 is taken
    }));
    PostStop();
    uint8_t r = kCmdNoReply;
    bool flag = false;  // the exchange's interruption bit is its own thread's
    ASSERT_TRUE(EndsInTime(unit, [&r, &flag] {
        r = SendQueued(Step(23));
        flag = ReplyFlag;
    }));
    EXPECT_EQ(r, kCmdDone);  // queued: it goes after the interruption handling
    EXPECT_FALSE(StopPending());
    EXPECT_TRUE(flag);
    EXPECT_TRUE(PacketResumePending());
    const std::vector<sim::LogEntry> log = unit.Log();
    auto refused = std::find_if(log.begin(), log.end(), [](const sim::LogEntry& e) {
        return e.command.rfind("0*E", 0) == 0 && e.reply[0] == '1';
    });
    ASSERT_NE(refused, log.end());
    ASSERT_NE(refused + 1, log.end());
    EXPECT_EQ((refused + 1)->command, "0H");
}

}  // namespace
}  // namespace mivora
