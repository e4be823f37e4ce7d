#include <gtest/gtest.h>

#include "sim_test_util.h"

namespace mivora::sim {
namespace {

using test::Ask;

std::string Packet(const std::vector<std::string>& commands, bool checksum = false)
{
    std::string bytes = RequestFrame("0*S", checksum) + "\r";
    for (const std::string& c : commands)
        bytes += RequestFrame(c, checksum) + "\r";
    return bytes + RequestFrame("0*E" + std::to_string(commands.size()), checksum) + "\r";
}

// ">" answers the stored reply of the last executed command with its echo and does
// not run the command again.
TEST(RepeatLastReply, EchoesASingleCommand)
{
    Unit unit(test::VirtualUnit());
    EXPECT_EQ(Ask(unit, "0>"), "0 >=");  // nothing stored yet
    ASSERT_EQ(Ask(unit, "0L200,0,100"), "0");
    EXPECT_EQ(Ask(unit, "0>"), "0 >0L200,0,100=0");
    EXPECT_EQ(Ask(unit, "0>"), "0 >0L200,0,100=0");
    EXPECT_EQ(unit.ExecutedCount("0L200,0,100"), 1u);
    EXPECT_EQ(unit.State().queued, 1u);

    ASSERT_EQ(Ask(unit, "0P4"), "0 0,0,0,");
    EXPECT_EQ(Ask(unit, "0>"), "0 >0P4=0 0,0,0,");
}

TEST(RepeatLastReply, EchoesWithoutTheRequestChecksum)
{
    Unit unit(test::VirtualUnit());
    unit.Request("!0%+");
    ASSERT_EQ(Ask(unit, "0V800", true), "0");
    EXPECT_EQ(Ask(unit, "0>", true), "0 >0V800=0");
}

TEST(RepeatLastReply, EchoesThePacketEnd)
{
    Unit unit(test::VirtualUnit());
    const std::string reply = unit.Feed(Packet({"0C100", "0V500", "0C100,50", "0B200", "0C100"}));
    EXPECT_EQ(reply, "0\r");  // one reply for the whole packet
    EXPECT_EQ(Ask(unit, "0>"), "0 >0*E5=0");
    EXPECT_EQ(unit.State().queued, 3u);
    EXPECT_EQ(unit.ExecutedCount("0C100"), 2u);
}

// A packet is taken whole or not at all.
TEST(Packets, AllOrNothing)
{
    const std::string badEntry = RequestFrame("0*S", true) + "\r!0C100,00\r" + RequestFrame("0*E1", true) + "\r";
    struct Case {
        const char* what;
        std::string bytes;
        bool checksum;
        std::string reply;
        size_t queued;  // after the packet, with one vector queued before it
    } const cases[] = {
        {"fits", Packet({"0C100", "0B300", "0C101"}), false, "0\r", 3},
        {"too many for the queue", Packet({"0C100", "0C101", "0C102"}), false, "1\r", 1},
        {"count does not match", "!0*S\r!0C100\r!0B300\r!0*E3\r", false, "2\r", 1},
        {"a value out of range", Packet({"0C100", "0B300", "0XM0"}), false, "5\r", 1},
        {"a damaged entry", Packet({"0C100", "0B300", "0C1x0"}), false, "4\r", 1},
        {"a bad checksum", badEntry, true, WithChecksum("2") + "\r", 1},
        {"with checksums", Packet({"0C100", "0B300"}, true), true, WithChecksum("0") + "\r", 2},
    };
    for (const Case& c : cases) {
        UnitOptions options = test::VirtualUnit();
        options.queueCapacity = 3;
        Unit unit(options);
        if (c.checksum)
            unit.Request("!0%+");
        ASSERT_EQ(Ask(unit, "0L400", c.checksum), "0");
        EXPECT_EQ(unit.Feed(c.bytes), c.reply) << c.what;
        const bool taken = c.reply[0] == '0';
        EXPECT_EQ(unit.State().queued, c.queued) << c.what;
        EXPECT_EQ(unit.State().braking, taken ? 300 : 100) << c.what;
    }
}

// The end of a packet may get lost; the next frame that cannot belong to it closes it.
TEST(Packets, AnOpenPacketIsDroppedByAForeignFrame)
{
    Unit unit(test::VirtualUnit());
    EXPECT_EQ(unit.Feed("!0*S\r!0C100\r"), "");
    EXPECT_EQ(Ask(unit, "0>"), "0 >=");
    EXPECT_EQ(unit.State().queued, 0u);
    EXPECT_EQ(unit.Stats().packetsAborted, 1u);
}

TEST(Modules, AnswerAtTheirAddresses)
{
    UnitOptions options = test::VirtualUnit();
    options.cntAdr = '1';
    options.frekvAdr = 'N';
    Unit unit(options);
    EXPECT_EQ(Ask(unit, "0?"), "0 KPX-IP v2.04/100 kSt/s");
    EXPECT_EQ(Ask(unit, "1?"), "0 KPX-PC v1.12");
    EXPECT_EQ(Ask(unit, "1P4"), "0 0,0,0,");
    EXPECT_EQ(Ask(unit, "0P4"), "3");  // the interpolator has no counter commands
    EXPECT_EQ(Ask(unit, "1L100"), "3");
    EXPECT_EQ(Ask(unit, "7?"), "");  // no converter fitted
    EXPECT_EQ(Ask(unit, "2?"), "");  // nobody there
    EXPECT_EQ(Ask(unit, "0XM0"), "5");
    EXPECT_EQ(Ask(unit, "0A"), "4");
    EXPECT_EQ(unit.Request("?0?"), "");  // not a request frame
}

TEST(Modules, OutputsAndConverterAreRecorded)
{
    Unit unit(test::VirtualUnit());
    EXPECT_EQ(Ask(unit, "0O0,FB"), "0");
    EXPECT_EQ(Ask(unit, "7V417"), "0");
    EXPECT_EQ(Ask(unit, "7V1001"), "5");
    EXPECT_EQ(unit.State().outputs, 0xFB);
    EXPECT_EQ(unit.State().converterPermille, 417);
}

// The faults a seed gives are the same every time; a lost reply leaves the command
// executed once, and ">" gets its reply without a second execution.
TEST(Faults, LostRepliesAreRepairedWithoutRunningTwice)
{
    UnitOptions options = test::VirtualUnit();
    options.faults.lostReplyRate = 0.5;
    options.faults.seed = 7;
    std::vector<std::string> first;
    for (int run = 0; run < 2; ++run) {
        Unit unit(options);
        std::vector<std::string> replies;
        for (int i = 1; i <= 20; ++i) {
            const std::string command = "0L" + std::to_string(i);
            std::string reply = Ask(unit, command);
            while (reply.empty())
                reply = Ask(unit, "0>");
            replies.push_back(reply);
            EXPECT_EQ(reply.substr(reply.find('=') + 1), "0");
            EXPECT_EQ(unit.ExecutedCount(command), 1u);
        }
        EXPECT_GT(unit.Stats().lostReplies, 5u);
        if (run == 0)
            first = replies;
        EXPECT_EQ(replies, first);
    }
}

TEST(Faults, AimedFaultsHitExactlyTheNextReplies)
{
    Unit unit(test::VirtualUnit());
    unit.Request("!0%+");
    unit.SetFaults({.loseNextReplies = 1, .corruptNextReplies = 1});
    EXPECT_EQ(Ask(unit, "0L100", true), "");
    EXPECT_EQ(Ask(unit, "0>", true), "<bad checksum>");
    EXPECT_EQ(Ask(unit, "0>", true), "0 >0L100=0");
    EXPECT_EQ(unit.ExecutedCount("0L100"), 1u);
    EXPECT_EQ(unit.Faults().loseNextReplies, 0);
}

// An aimed refusal answers "cannot start" without executing, only for the commands it names,
// packets included by their end entry; the record tells the refusal, ">" is never refused.
TEST(Faults, AimedRefusalsRefuseOnlyTheNamedCommands)
{
    Unit unit(test::VirtualUnit());
    unit.SetFaults({.refuseNext = 2, .refusePrefix = "0O0,"});
    EXPECT_EQ(Ask(unit, "0O0,FE", false), "6");
    EXPECT_EQ(Ask(unit, "0>", false), "0 >0O0,FE=6");
    EXPECT_EQ(Ask(unit, "0L100", false), "0");
    EXPECT_EQ(Ask(unit, "0O0,FE", false), "6");
    EXPECT_EQ(Ask(unit, "0O0,FE", false), "0");
    EXPECT_EQ(unit.ExecutedCount("0O0,FE"), 1u);
    EXPECT_EQ(unit.Stats().refusedOnPurpose, 2u);

    unit.SetFaults({.refuseNext = 1});
    unit.Request("!0*S");
    unit.Request("!0C100");
    EXPECT_EQ(Ask(unit, "0*E1", false), "6");
    EXPECT_EQ(unit.ExecutedCount("0C100"), 0u);
    EXPECT_EQ(Ask(unit, "0C100", false), "0");
}

TEST(Faults, DamagedRepliesFailTheirChecksum)
{
    UnitOptions options = test::VirtualUnit();
    options.faults.corruptReplyRate = 1.0;
    Unit unit(options);
    unit.Request("!0%+");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Ask(unit, "0P4", true), "<bad checksum>");
}

TEST(Faults, SpuriousBusyAndSilence)
{
    UnitOptions options = test::VirtualUnit();
    options.faults.busyRate = 1.0;
    Unit unit(options);
    EXPECT_EQ(Ask(unit, "0L100"), "1");
    EXPECT_EQ(Ask(unit, "0V100"), "0");  // only vectors and packets can be busy
    EXPECT_EQ(unit.State().queued, 0u);
    unit.SetFaults({.silent = true});
    EXPECT_EQ(Ask(unit, "0?"), "");
    unit.SetFaults({});
    EXPECT_EQ(Ask(unit, "0L100"), "0");
}

}  // namespace
}  // namespace mivora::sim
