// Packets during a program cycle: assembly, flush, the packet's repair after a lost
// exchange, the resend after an interruption, and the error log.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/safe_file_name.h"
#include "link/commands.h"
#include "link/transport.h"
#include "link_test_support.h"
#include "sim/frame.h"

namespace mivora {
namespace {

using test::LinkTest;
using Lines = std::vector<std::string>;

// The simulator behind a scripted peer that loses chosen requests or replies.
class PacketTest : public LinkTest {
protected:
    // Starts the peer; a test sets its interference first, the peer's thread only reads it.
    void Start()
    {
        sim::Unit& unit = MakeUnit(test::InstantUnit());
        ServeScript([this, &unit](const std::string& line) {
            const int seen = ++seen_[line];
            if (const auto answer = intercept_(line, seen))
                return *answer;
            const std::string reply = unit.Request(line);
            return loseReply_(line, seen) ? std::string() : reply;
        });
        OpenLink();
    }

    // Entries of the simulator's log: packet number and command, ">" left out.
    std::vector<std::pair<int, std::string>> Executed() const
    {
        std::vector<std::pair<int, std::string>> out;
        for (const sim::LogEntry& e : unit_->Log())
            if (e.command.size() < 2 || e.command[1] != '>')
                out.emplace_back(e.packet, e.command);
        return out;
    }

    // Set before Start(). An answer here replaces the unit: it never sees the line ("" = lost on the way).
    std::function<std::optional<std::string>(const std::string&, int)> intercept_ = [](const std::string&, int) {
        return std::optional<std::string>();
    };
    std::function<bool(const std::string&, int)> loseReply_ = [](const std::string&, int) { return false; };
    std::map<std::string, int> seen_;
};

std::string Vector(int i)
{
    return "0C" + std::to_string(i + 1) + ",-" + std::to_string(i % 7);
}

TEST_F(PacketTest, OutsideACycleEveryCommandGoesOutAtOnce)
{
    Start();
    EXPECT_EQ(SendQueued("0C100"), 0);
    EXPECT_EQ(Executed(), (std::vector<std::pair<int, std::string>>{{0, "0C100"}}));
}

TEST_F(PacketTest, TwelveMotionCommandsGoOutAsOnePacket)
{
    Start();
    SetPacketMode(true);
    const Lines cmds = {Vector(0), "0B300",   "0V900", Vector(1), Vector(2), Vector(3),
                        Vector(4), Vector(5), "0V950", Vector(6), Vector(7), Vector(8)};
    for (size_t i = 0; i + 1 < cmds.size(); ++i) {
        EXPECT_EQ(SendQueued(cmds[i]), 0);
        EXPECT_TRUE(Executed().empty());
    }
    EXPECT_EQ(PacketQueueSize(), 11u);
    EXPECT_EQ(SendQueued(cmds.back()), 0);
    const auto log = Executed();
    ASSERT_EQ(log.size(), 13u);
    for (size_t i = 0; i < cmds.size(); ++i)
        EXPECT_EQ(log[i], std::make_pair(1, cmds[i]));
    EXPECT_EQ(log.back(), std::make_pair(1, std::string("0*E12")));
    EXPECT_EQ(PacketQueueSize(), 0u);
}

// A value the unit refuses inside a packet is named like one sent alone: which command, which value.
TEST_F(PacketTest, AValueRefusedInsideAPacketIsNamed)
{
    Start();
    TakeRefusal();  // what earlier tests left
    SetPacketMode(true);
    Lines cmds;
    for (int i = 0; i < 11; ++i)
        cmds.push_back(Vector(i));
    cmds[5] = "0C200000000";  // longer than the unit takes
    bool failed = false;
    for (const std::string& cmd : cmds)
        failed = SendQueued(cmd) != kCmdDone || failed;
    failed = FlushPacket() != kCmdDone || failed;
    EXPECT_TRUE(failed);
    const std::optional<Refusal> refusal = TakeRefusal();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(RefusalText(*refusal), "Jednotka KPX odmítla příkaz C200000000: hodnota 200000000 je mimo rozsah.");
}

TEST_F(PacketTest, OnlyAVectorOpensAPacket)
{
    Start();
    SetPacketMode(true);
    EXPECT_EQ(SendQueued("0B100"), 0);
    EXPECT_EQ(SendQueued("0V500"), 0);
    EXPECT_EQ(SendQueued("0VK"), 0);  // a mode switch, not a speed value
    EXPECT_EQ(PacketQueueSize(), 0u);
    EXPECT_EQ(Executed().size(), 3u);
}

TEST_F(PacketTest, FewQueuedCommandsGoOneByOneBeforeTheCommandThatFlushedThem)
{
    Start();
    SetPacketMode(true);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(SendQueued(Vector(i)), 0);
    EXPECT_EQ(SendQueued("0XM100"), 0);
    EXPECT_EQ(Executed(), (std::vector<std::pair<int, std::string>>{
                              {0, Vector(0)}, {0, Vector(1)}, {0, Vector(2)}, {0, Vector(3)}, {0, "0XM100"}}));
}

// A packet length too short for a packet (one the parameter reader refuses, or one typed in the
// dialog) sends every command alone; it never leaves the flush without an end.
class PacketLengthTest : public PacketTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(PacketLengthTest, ACommandsPerPacketTooFewForAPacketSendEachCommandAlone)
{
    PackLen = GetParam();
    Start();
    SetPacketMode(true);
    std::vector<std::pair<int, std::string>> expected;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(SendQueued(Vector(i)), 0);
        expected.emplace_back(0, Vector(i));
    }
    EXPECT_EQ(FlushPacket(), 0);
    EXPECT_EQ(Executed(), expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PacketLengthTest, ::testing::Values(uint8_t{0}, uint8_t{1}));

// A packet whose reply was lost was taken by the unit: it is settled by the repeat
// request and never sent again, and the command that flushed it still goes out.
TEST_F(PacketTest, LostPacketReplyIsSettledWithoutSendingThePacketAgain)
{
    loseReply_ = [](const std::string& line, int seen) { return line == "!0*E6" && seen == 1; };
    Start();
    SetPacketMode(true);
    for (int i = 0; i < 6; ++i)
        SendQueued(Vector(i));
    EXPECT_EQ(SendQueued("0D"), 0);
    const auto log = Executed();
    ASSERT_EQ(log.size(), 8u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(log[i], std::make_pair(1, Vector(i)));
    EXPECT_EQ(log[6], std::make_pair(1, std::string("0*E6")));
    EXPECT_EQ(log[7], std::make_pair(0, std::string("0D")));
    EXPECT_EQ(test::LogLines("Com: ===Opraveno=== ").size(), 1u);
}

// The end of a packet lost on the way: the unit never took it, so its commands go again,
// one by one, each once.
TEST_F(PacketTest, PacketLostOnTheWayIsSentAgain)
{
    intercept_ = [](const std::string& line, int seen) {
        return line == "!0*E7" && seen == 1 ? std::optional<std::string>("") : std::nullopt;
    };
    Start();
    SetPacketMode(true);
    for (int i = 0; i < 7; ++i)
        SendQueued(Vector(i));
    EXPECT_EQ(SendQueued("0L0"), 0);
    const auto log = Executed();
    ASSERT_EQ(log.size(), 8u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(log[i], std::make_pair(0, Vector(i)));
    EXPECT_EQ(log[7].second, "0L0");
}

// Two full packets in a row would end alike; the second is cut by one so that a lost
// second packet is never taken for the first.
TEST_F(PacketTest, ConsecutivePacketsNeverEndAlike)
{
    intercept_ = [](const std::string& line, int seen) {
        return line == "!0*E11" && seen == 1 ? std::optional<std::string>("") : std::nullopt;
    };
    Start();
    SetPacketMode(true);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(SendQueued(Vector(i)), 0);
    EXPECT_EQ(SendQueued("0D"), 0);
    Lines commands, ends;
    for (const auto& entry : Executed())
        (entry.second.find('*') != std::string::npos ? ends : commands).push_back(entry.second);
    EXPECT_EQ(ends, (Lines{"0*E12"}));  // the lost second one went one by one
    const Lines lines = peer_->Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "!0*E11"), 1);
    ASSERT_EQ(commands.size(), 25u);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(commands[i], Vector(i));  // each once, in order
    EXPECT_EQ(commands[24], "0D");
}

// A "busy" without a checksum may be a damaged "done": the unit's record is asked
// first. Here the packet never reached the unit, so its commands go again, each once.
TEST_F(PacketTest, UncheckedBusyPacketIsCheckedBeforeItGoesAgain)
{
    intercept_ = [](const std::string& line, int seen) {
        return line == "!0*E5" && seen == 1 ? std::optional<std::string>("1") : std::nullopt;
    };
    Start();
    SetPacketMode(true);
    for (int i = 0; i < 5; ++i)
        SendQueued(Vector(i));
    EXPECT_EQ(FlushPacket(), 0);
    Lines commands;
    for (const auto& entry : Executed())
        commands.push_back(entry.second);
    EXPECT_EQ(commands, (Lines{Vector(0), Vector(1), Vector(2), Vector(3), Vector(4)}));
}

// Refused while the unit signals an interruption: the packet waits, the interruption
// handling talks to the unit directly, and an empty call sends the packet.
TEST_F(LinkTest, PacketRefusedDuringAnInterruptionWaitsForTheResend)
{
    int packets = 0;
    bool inPacket = false;
    test::ScriptedPeer& peer = ServeScript(test::WithRepeatRequest([&](const std::string& line) {
        if (line == "!0*S")
            inPacket = true;
        if (line.rfind("!0*E", 0) == 0) {
            inPacket = false;
            return std::string(++packets == 1 ? "9" : "0");
        }
        return std::string(inPacket ? "" : "0");
    }));
    OpenLink();
    SetPacketMode(true);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(SendQueued(Vector(i)), 0);
    EXPECT_EQ(SendQueued(Vector(11)), 0);  // taken into the queue: never offered twice
    EXPECT_TRUE(ReplyFlag);
    EXPECT_TRUE(PacketResumePending());
    EXPECT_EQ(PacketQueueSize(), 12u);
    EXPECT_EQ(SendQueued("0K"), 0);
    EXPECT_EQ(SendQueued(Vector(20)), 0);  // goes out alone while the packet waits
    EXPECT_EQ(PacketQueueSize(), 12u);
    EXPECT_EQ(SendQueued(""), 0);
    EXPECT_FALSE(PacketResumePending());
    EXPECT_EQ(PacketQueueSize(), 0u);
    const Lines lines = peer.Lines();
    ASSERT_EQ(std::count(lines.begin(), lines.end(), "!0*E12"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "!" + Vector(11)), 2);  // in both packets only
}

// Every start marker lost: the unit takes the packet's frames as requests of their own
// and answers each. When every other frame came, the replies tell which commands ran
// and none runs twice; when one more was lost, or a reply cannot be believed, the run
// stops and nothing runs again.
struct FallenApartCase {
    const char* name;
    bool checksum;
    const char* alsoLost;  // a frame lost besides the markers ("" none)
    int busyFrom;          // the commands from this one on are answered "busy" once (-1 none)
    bool completes;
};
void PrintTo(const FallenApartCase& c, std::ostream* os)
{
    *os << c.name;
}

class FallenApartTest : public PacketTest, public ::testing::WithParamInterface<FallenApartCase> {};

TEST_P(FallenApartTest, CommandsRunOnceOrTheRunStops)
{
    const FallenApartCase& c = GetParam();
    CheckSum = c.checksum;
    Lines sent;
    for (int i = 0; i < 6; ++i)
        sent.push_back(Vector(i));
    const std::string alsoLost = std::string("!") + c.alsoLost;
    intercept_ = [&c, &sent, alsoLost](const std::string& line, int seen) -> std::optional<std::string> {
        if (line.rfind("!0*S", 0) == 0 || (alsoLost.size() > 1 && line.rfind(alsoLost, 0) == 0 && seen == 1))
            return "";
        for (int i = std::max(c.busyFrom, 0); c.busyFrom >= 0 && i < 6; ++i)
            if (line.rfind("!" + sent[i] + (c.checksum ? "," : ""), 0) == 0 && seen == 1)
                return c.checksum ? sim::WithChecksum("1") : "1";
        return std::nullopt;
    };
    Start();
    ASSERT_TRUE(SetCheckSumMode(c.checksum));
    SetPacketMode(true);
    for (const std::string& cmd : sent)
        ASSERT_EQ(SendQueued(cmd), 0);
    EXPECT_EQ(FlushPacket(), c.completes ? 0 : 2);
    EXPECT_EQ(CommFailure, !c.completes);
    Lines moved;
    for (const auto& [packet, cmd] : Executed())
        if (cmd.rfind("0C", 0) == 0)
            moved.push_back(cmd);
    Lines expected = sent;
    if (!c.completes && c.busyFrom >= 0)
        expected.resize(static_cast<size_t>(c.busyFrom));
    if (!c.completes && *c.alsoLost)
        expected.erase(std::find(expected.begin(), expected.end(), std::string(c.alsoLost)));
    EXPECT_EQ(moved, expected);
    EXPECT_EQ(test::LogLines("Com: ===Packet start lost===").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, FallenApartTest,
                         ::testing::Values(FallenApartCase{"EveryOtherFrameCame", false, "", -1, true},
                                           FallenApartCase{"EveryOtherFrameCameChecked", true, "", -1, true},
                                           FallenApartCase{"EndLostToo", false, "0*E6", -1, true},
                                           FallenApartCase{"CommandLostToo", false, "0C3,-2", -1, false},
                                           FallenApartCase{"CommandLostTooChecked", true, "0C3,-2", -1, false},
                                           // The unit's queue filled: the rest goes again one by one.
                                           FallenApartCase{"TailRefusedAsBusyChecked", true, "", 3, true},
                                           // Without a checksum a "busy" may be a damaged "done".
                                           FallenApartCase{"TailRefusedAsBusy", false, "", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, FailedPacketIsDroppedAndRecordedInTheErrorLog)
{
    CheckSum = true;
    SetIpIdKpx("A1B2/../x");
    // Every packet reply is nonsense, single commands get none; the unit's last command
    // is never ours.
    test::ScriptedPeer& peer = ServeScript([](const std::string& line) {
        if (line.rfind("!0>", 0) == 0)
            return std::string("0 >0T5=0,E0");
        return std::string(line.rfind("!0*E", 0) == 0 ? "G?" : "");
    });
    OpenLink();
    SetPacketMode(true);
    for (int i = 0; i < 5; ++i)
        SendQueued(Vector(i));
    EXPECT_EQ(SendQueued("0D"), 17);  // the packet is refused, then its commands get no answer
    EXPECT_TRUE(CommFailure);
    EXPECT_EQ(PacketQueueSize(), 0u);
    const Lines lines = peer.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "!0D"), 0);  // the cycle stops here

    // The identification came from the line: it names a file in the program folder only.
    std::ifstream file(dir_ / SafeFileName("Error-A1B2/../x.log"), std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    EXPECT_NE(text.find("  "), std::string::npos);
    EXPECT_NE(text.find("\r\nPovel= Paket err\r\nOdpoved=G?\r\nTypChyby=$10\r\nSum=$00\r\n!0*S,"), std::string::npos);
    EXPECT_NE(text.find("\r\n!" + Vector(4) + ","), std::string::npos);
    EXPECT_NE(text.find("!0*E5,"), std::string::npos);
    EXPECT_EQ(test::LogLines("Com: ===PacketSendError=== ").size(), 1u);
}

}  // namespace
}  // namespace mivora
