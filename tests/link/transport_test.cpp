// One command through the transport: frames on the wire, reply verdicts, repeats, the
// repeat-request repair, and the guards (link not ready, exchange busy, no RS232).
#include <gtest/gtest.h>

#include <thread>

#include "core/machine_state.h"
#include "link/commands.h"
#include "link/transport.h"
#include "link_test_support.h"
#include "message_recorder.h"

namespace mivora {
namespace {

using test::LinkTest;
using Lines = std::vector<std::string>;

struct ExchangeCase {
    const char* name;
    bool checkSum;
    const char* cmd;
    const char* reply;  // "" = no reply
    const char* wire;
    uint8_t code;
    const char* lastReply;
    bool replyFlag;
};
// Names the case in test listings instead of a byte dump of the struct.
void PrintTo(const ExchangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExchangeTest : public LinkTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ExchangeTest, FramesTheCommandAndJudgesTheReply)
{
    const ExchangeCase& c = GetParam();
    CheckSum = c.checkSum;
    test::ScriptedPeer& peer = ServeScript([&](const std::string&) { return std::string(c.reply); });
    OpenLink();
    ReplyFlag = false;
    EXPECT_EQ(ExchangeOnce(c.cmd), c.code);
    EXPECT_EQ(LastReply.Load(), c.lastReply);
    EXPECT_EQ(ReplyFlag, c.replyFlag);
    ASSERT_FALSE(peer.Lines().empty());
    EXPECT_EQ(peer.Lines()[0], c.wire);
}

// "0IP," sums to F5.
INSTANTIATE_TEST_SUITE_P(
    Replies, ExchangeTest,
    ::testing::Values(ExchangeCase{"ChecksumFrame", true, "0?", "0IP,F5", "!0?,BC", 0, "0IP", false},
                      ExchangeCase{"WrongReplyChecksum", true, "0?", "0IP,XX", "!0?,BC", 18, "0IP,XX", false},
                      ExchangeCase{"ConverterWithoutChecksum", true, "7V500", "8", "!7V500", 0, "8", false},
                      ExchangeCase{"NotHex", false, "0B100", "G...", "!0B100", 16, "G...", false},
                      ExchangeCase{"NoReply", false, "0B100", "", "!0B100", 17, "", false},
                      ExchangeCase{"BusyWithFlag", false, "0L0", "9", "!0L0", 1, "9", true},
                      ExchangeCase{"DoneWithFlag", false, "0L0", "8", "!0L0", 0, "8", true},
                      ExchangeCase{"CounterData", false, "0P4", "0 1,2,3,", "!0P4", 0, "0 1,2,3,", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A peer that answers each request line from a list in turn ("" = no answer), then "0".
test::ScriptedPeer::Handler Answers(std::vector<std::string> answers)
{
    auto next = std::make_shared<size_t>(0);
    return [answers = std::move(answers), next](const std::string&) {
        return *next < answers.size() ? answers[(*next)++] : std::string("0");
    };
}

struct RepeatCase {
    const char* name;
    char cntAdr;
    const char* cmd;
    std::vector<std::string> answers;
    uint8_t code;
    Lines wire;
    bool commFailure;
};
void PrintTo(const RepeatCase& c, std::ostream* os)
{
    *os << c.name;
}

class RepeatTest : public LinkTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatTest, RepeatsOrRepairsAsTheReplyDemands)
{
    const RepeatCase& c = GetParam();
    CntAdr = c.cntAdr;
    test::ScriptedPeer& peer = ServeScript(Answers(c.answers));
    OpenLink();
    EXPECT_EQ(SendCmd(c.cmd), c.code);
    EXPECT_EQ(peer.Lines(), c.wire);
    EXPECT_EQ(CommFailure, c.commFailure);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RepeatTest,
    ::testing::Values(
        // Without a checksum the interpolator's "refused" (3) may be a damaged "done": the
        // unit's record, read twice alike, shows another command last, so ours goes again.
        RepeatCase{"Code3IsCheckedThenRepeated",
                   '0',
                   "0XM100",
                   {"3", "0 >0T5=0", "0 >0T5=0", "0"},
                   0,
                   {"!0XM100", "!0>", "!0>", "!0XM100"},
                   false},
        // Code 5 may be a damaged "0": the stored reply of the executed command settles it.
        RepeatCase{"Code5AcceptsTheStoredReply", '0', "0B100", {"5", "0 >0B100=0"}, 0, {"!0B100", "!0>"}, false},
        // A "busy" may be a damaged "done" too: executed, so never offered again.
        RepeatCase{"DamagedBusyIsSettledByTheRecord", '0', "0C10", {"1", "0 >0C10=0"}, 0, {"!0C10", "!0>"}, false},
        // The "busy" of a command that moves nothing when sent again is taken as it reads.
        RepeatCase{"BusyOfTheStandstillProbeIsTaken", '0', "0L0", {"1"}, 1, {"!0L0"}, false},
        RepeatCase{"BusyOfAZeroVectorIsTaken", '0', "0C0,0,0", {"1"}, 1, {"!0C0,0,0"}, false},
        RepeatCase{"BusyOfAShortVectorIsChecked",
                   '0',
                   "0L0,10",
                   {"1", "0 >0L0,10=1", "0 >0L0,10=1"},
                   1,
                   {"!0L0,10", "!0>", "!0>"},
                   false},
        // Lost reply of an executed command: never executed twice.
        RepeatCase{"LostReplyOfExecutedCommand", '0', "0C10", {"", "0 >0C10=0"}, 0, {"!0C10", "!0>"}, false},
        // A damaged echo is asked again, never taken for another command.
        RepeatCase{
            "DamagedEchoIsAskedAgain", '0', "0C10", {"", "0 >0C1?=0", "0 >0C10=0"}, 0, {"!0C10", "!0>", "!0>"}, false},
        // Lost request: the unit's last command is another one (twice alike), so ours goes again.
        RepeatCase{"LostRequestIsSentAgain",
                   '0',
                   "0C10",
                   {"", "0 >0C5=0", "0 >0C5=0", "0"},
                   0,
                   {"!0C10", "!0>", "!0>", "!0C10"},
                   false},
        // Echoes that never agree: the communication error, never a guess.
        RepeatCase{"EchoThatStaysUnreadableFails",
                   '0',
                   "0C10",
                   {"", "0 >0C1?=0", "0 >0C?0=0", "0 >0C1!=0", "0 >0C!0=0", "0 >0C1#=0", "0 >0C#0=0", "0 >0C1$=0",
                    "0 >0C$0=0"},
                   17,
                   {"!0C10", "!0>", "!0>", "!0>", "!0>", "!0>", "!0>", "!0>", "!0>"},
                   true},
        // The stored verdict of our executed command is the unit's error: a final one.
        RepeatCase{
            "StoredErrorIsFinal", '0', "0B100", {"", "0 >0B100=5", "0 >0B100=5"}, 5, {"!0B100", "!0>", "!0>"}, true},
        // The counter is simply asked again, within the attempt limit.
        RepeatCase{"CounterRepeatsThenFails",
                   '1',
                   "1I1",
                   {"", "", "", "", "", "", "", ""},
                   17,
                   {"!1I1", "!1>", "!1I1", "!1>", "!1I1", "!1>", "!1I1"},
                   true},
        // A position read is repeated too, even at the interpolator's address.
        RepeatCase{
            "PositionReadIsRepeated", '0', "0P4", {"", "0 >0C1=0", "0 1,2,3,"}, 0, {"!0P4", "!0>", "!0P4"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, FinalFailureIsReportedOnlyWhenAsked)
{
    auto messages = test::MessageRecorder::Install();
    CntAdr = '1';
    ServeScript([](const std::string&) { return std::string(); });
    OpenLink();
    EXPECT_EQ(SendCmd("1I1"), 17);
    EXPECT_TRUE(messages->Shown().empty());

    RGlob.HlasitChybyKomunikace = true;
    RefreshLinkSettings();
    EXPECT_EQ(SendCmd("1I1"), 17);
    ASSERT_EQ(messages->Shown().size(), 1u);
    EXPECT_EQ(messages->Shown()[0].Text,
              "Chyba komunikace: Nepřišla odpověď.\r\n\r\nJednotka: Čítač polohy\r\nAdresa: 1");
    EXPECT_EQ(messages->Shown()[0].HelpIndex, 0);
    EXPECT_EQ(test::LogLines("Com: ===Error=== ").size(), 14u);  // 2 x (4 tries + 3 ">")
}

TEST_F(LinkTest, RepairIsLogged)
{
    ServeScript(Answers({"", "0 >0C10=0"}));
    OpenLink();
    EXPECT_EQ(SendCmd("0C10"), 0);
    EXPECT_EQ(test::LogLines("Com: ===Opraveno=== ").size(), 1u);
    EXPECT_EQ(LastReply.Load(), "0");
}

TEST_F(LinkTest, NothingIsSentWhileTheLinkIsNotReady)
{
    test::ScriptedPeer& peer = ServeScript([](const std::string&) { return std::string("0"); });
    OpenLink();
    LinkReady = false;
    CommFailure = true;
    LastReply.Store("kept");
    EXPECT_EQ(SendCmd("0B100"), 17);
    EXPECT_EQ(SendQueued("0B100"), 17);
    OsyInt counts;
    EXPECT_FALSE(ReadMachinePosition(counts));
    EXPECT_TRUE(peer.Raw().empty());
    EXPECT_TRUE(CommFailure);  // another thread's failure is not wiped out
    EXPECT_EQ(LastReply.Load(), "kept");
}

// A caller that gets no turn while another thread's exchange goes on has failed: it is
// told so (a vector is never taken as sent), and the other exchange is left alone.
TEST_F(LinkTest, ACallerThatGetsNoTurnFailsWithoutTouchingTheExchange)
{
    test::ScriptedPeer& peer = ServeScript([](const std::string&) { return std::string("0"); });
    OpenLink();
    LinkTiming timing = CurrentLinkTiming();
    timing.exchangeWait = 20;
    SetLinkTiming(timing);
    ExchangeBusy = true;  // another thread is in the middle of a command
    LastReply.Store("theirs");
    for (const char* cmd : {"0B100", "0L100,0,0"}) {
        CommFailure = false;
        EXPECT_EQ(SendCmd(cmd), 17);
        EXPECT_TRUE(CommFailure);
        CommFailure = false;
        EXPECT_EQ(SendQueued(cmd), 17);
        EXPECT_TRUE(CommFailure);
    }
    CommFailure = false;
    OsyInt counts;
    EXPECT_FALSE(ReadMachinePosition(counts));
    EXPECT_TRUE(CommFailure);
    EXPECT_EQ(test::LogLines("Err:Com busy").size(), 5u);
    EXPECT_EQ(LastReply.Load(), "theirs");
    EXPECT_TRUE(peer.Raw().empty());
    ExchangeBusy = false;
    EXPECT_EQ(SendCmd("0B100"), 0);
    EXPECT_FALSE(ExchangeBusy);
}

TEST_F(LinkTest, ConcurrentCallersNeverInterleaveOnTheLine)
{
    ServeSim(test::InstantUnit());
    OpenLink();
    std::atomic<int> refused{0};
    auto caller = [&](const std::string& cmd) {
        for (int i = 0; i < 100; ++i)
            if (SendCmd(cmd) == 17)
                ++refused;
    };
    std::thread a(caller, "0B100");
    std::thread b(caller, "0XM100");
    a.join();
    b.join();
    const auto stats = unit_->Stats();
    EXPECT_EQ(stats.refused, 0u);  // no frame was damaged by another's bytes
    EXPECT_EQ(unit_->ExecutedCount("0B100") + unit_->ExecutedCount("0XM100") + refused, 200u);
}

TEST_F(LinkTest, OtherLinkTypesDoNoPortTraffic)
{
    test::ScriptedPeer& peer = ServeScript([](const std::string&) { return std::string("0"); });
    OpenLink();
    ComType = 1;
    RefreshLinkSettings();
    EXPECT_EQ(SendCmd("1I1"), 17);
    EXPECT_TRUE(CommFailure);
    EXPECT_TRUE(peer.Raw().empty());
}

TEST_F(LinkTest, TimeLimitFollowsTheCommandLetter)
{
    RGlob.TimeLimitH = RGlob.TimeLimitP = RGlob.TimeLimitX = 2000;
    RGlob.TimeLimitCmd = 5;
    RGlob.ErrAtempts = 0;
    CntAdr = '1';
    ServeScript([](const std::string& line) {
        std::this_thread::sleep_for(std::chrono::milliseconds(line == "!1>" ? 0 : 60));
        return std::string(line == "!1P4" ? "0 0,0,0," : "0");
    });
    OpenLink();
    EXPECT_EQ(SendCmd("1H"), 0);
    EXPECT_EQ(SendCmd("1P4"), 0);
    EXPECT_EQ(SendCmd("1XM100"), 0);
    EXPECT_EQ(SendCmd("1I1"), 17);
}

// A lost position reply is made good by reading again; nothing else is sent twice.
TEST_F(LinkTest, LostPositionReplyIsReadAgainWithinTheAttemptLimit)
{
    sim::Unit& unit = MakeUnit(test::InstantUnit());
    int p4 = 0;
    ServeScript([&](const std::string& line) {
        const std::string reply = unit.Request(line);
        return line == "!0P4" && ++p4 <= 2 ? std::string() : reply;
    });
    OpenLink();
    ASSERT_EQ(SendCmd("0C400,-200"), 0);
    OsyInt counts;
    EXPECT_EQ(ReadCounter('0', counts), PositionRead::kRead);
    EXPECT_EQ(counts.x, 400);
    EXPECT_EQ(counts.y, -200);
    EXPECT_FALSE(CommFailure);
    EXPECT_EQ(test::ExecutedCommands(unit), (Lines{"0C400,-200", "0P4", "0P4", "0P4"}));
}

TEST_F(LinkTest, PositionReadGivesUpAfterTheAttemptLimit)
{
    sim::Unit& unit = MakeUnit(test::InstantUnit());
    ServeScript([&](const std::string& line) {
        const std::string reply = unit.Request(line);
        return line == "!0P4" ? std::string() : reply;
    });
    OpenLink();
    OsyInt counts{7, 7, 7};
    EXPECT_EQ(ReadCounter('0', counts), PositionRead::kNoReply);
    EXPECT_EQ(counts, (OsyInt{7, 7, 7}));
    EXPECT_TRUE(CommFailure);
    EXPECT_EQ(unit.ExecutedCount("0P4"), 4u);  // ErrAtempts 3: the first read and three more
}

}  // namespace
}  // namespace mivora
