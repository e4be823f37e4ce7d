// A long stream of motion commands over a line that loses requests and replies, damages
// replies and answers "busy" at random: the unit must execute every command exactly
// once and in order, in packets as during a cycle and one by one outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/machine_state.h"
#include "link/commands.h"
#include "link/transport.h"
#include "link_test_support.h"

namespace mivora {
namespace {

using test::LinkTest;
using Lines = std::vector<std::string>;

// Vectors of a toolpath with now and then a speed, a junction speed or a command that
// closes the packet. Neighbours differ: a unit's repeat request cannot tell two equal
// commands apart.
Lines MotionStream(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> step(-400, 400);
    Lines stream;
    while (stream.size() < count) {
        const unsigned kind = random() % 20;
        if (kind == 0) {
            stream.push_back("0V" + std::to_string(800 + random() % 400));
        } else if (kind == 1) {
            stream.push_back("0B" + std::to_string(100 + random() % 300));
        } else if (kind == 2) {
            stream.push_back("0XM" + std::to_string(90 + random() % 20));
        } else {
            stream.push_back("0C" + std::to_string(step(random)) + "," + std::to_string(step(random)) + "," +
                             std::to_string(step(random) / 8));
        }
        if (stream.size() > 1 && stream.back() == stream[stream.size() - 2])
            stream.pop_back();
    }
    return stream;
}

// What the unit executed of the stream: its log without the commands it answered "not
// now" (status 1) and without the link's own requests (repeat requests, packet ends,
// position reads and standstill probes while a packet waited, the query that separates
// two equal commands).
Lines ExecutedMotion(const sim::Unit& unit)
{
    Lines executed;
    for (const sim::LogEntry& e : unit.Log()) {
        const bool refused = !e.reply.empty() && (e.reply[0] == '1' || e.reply[0] == '9');
        const bool own = e.command == "0>" || e.command == "0P4" || e.command == "0L0" || e.command == "0?" ||
                         e.command.find('*') != std::string::npos;
        if (!refused && !own)
            executed.push_back(e.command);
    }
    return executed;
}

struct StreamCase {
    const char* name;
    bool packets;
    double rate;  // of lost replies, damaged replies and "busy" answers
    double lostRequestRate;
};
// Names the case in test listings instead of a byte dump of the struct.
void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class FaultStreamTest : public LinkTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(FaultStreamTest, EveryCommandIsExecutedExactlyOnceInOrder)
{
    CheckSum = true;  // without it a damaged status digit cannot be told from a real one
    RGlob.ErrAtempts = 6;
    sim::UnitOptions options = test::InstantUnit();
    options.queueCapacity = 1000;
    sim::Unit& unit = ServeSim(options);
    OpenLink();
    ASSERT_TRUE(SetCheckSumMode(true));
    sim::FaultOptions faults;
    faults.seed = 4242;
    faults.lostRequestRate = GetParam().lostRequestRate;
    faults.lostReplyRate = GetParam().rate;
    faults.corruptReplyRate = GetParam().rate;
    faults.busyRate = GetParam().rate;
    unit.SetFaults(faults);
    unit.ClearLog();

    SetPacketMode(GetParam().packets);
    const Lines stream = MotionStream(2000, 7);
    for (const std::string& cmd : stream) {
        uint8_t r;
        while ((r = SendQueued(cmd)) == kCmdBusy) {  // the unit's "not now": offered again
        }
        ASSERT_EQ(r, kCmdDone) << cmd;
        ASSERT_FALSE(CommFailure) << cmd;
    }
    ASSERT_EQ(FlushPacket(), kCmdDone);
    EXPECT_EQ(PacketQueueSize(), 0u);

    const Lines executed = ExecutedMotion(unit);
    EXPECT_EQ(executed.size(), stream.size());
    EXPECT_TRUE(executed == stream)
        << "first difference at "
        << std::mismatch(executed.begin(), executed.end(), stream.begin(), stream.end()).first - executed.begin();
    const sim::FaultStats stats = unit.Stats();
    EXPECT_EQ(stats.lostRequests > 10u, GetParam().lostRequestRate > 0);
    EXPECT_GT(stats.lostReplies, 10u);
    EXPECT_GT(stats.corruptedReplies, 10u);
    EXPECT_GT(stats.spuriousBusy, 10u);
}

// Without checksums a damaged reply can read as another valid one; a packet whose start
// marker is lost falls apart into single commands at the unit. Whatever the seed, the
// unit executes the stream exactly once and in order, or the link stops with the
// communication error: what ran by then is a prefix of the stream, nothing twice.
struct UncheckedCase {
    const char* name;
    bool packets;
    uint32_t seed;
    double lostRequestRate = 0;
};
void PrintTo(const UncheckedCase& c, std::ostream* os)
{
    *os << c.name;
}

class UncheckedStreamTest : public LinkTest, public ::testing::WithParamInterface<UncheckedCase> {};

TEST_P(UncheckedStreamTest, NothingRunsTwiceAndAFailureIsReported)
{
    sim::UnitOptions options = test::InstantUnit();
    options.queueCapacity = 1000;
    sim::Unit& unit = ServeSim(options);
    OpenLink();
    sim::FaultOptions faults;
    faults.seed = GetParam().seed;
    faults.corruptReplyRate = 0.05;
    faults.lostReplyRate = 0.02;
    faults.busyRate = 0.02;
    faults.lostRequestRate = GetParam().lostRequestRate;
    unit.SetFaults(faults);
    unit.ClearLog();

    SetPacketMode(GetParam().packets);
    const Lines stream = MotionStream(1500, GetParam().seed);
    bool failed = false;
    for (const std::string& cmd : stream) {
        uint8_t r;
        while ((r = SendQueued(cmd)) == kCmdBusy) {
        }
        if (r != kCmdDone || CommFailure) {
            failed = true;
            break;
        }
    }
    if (!failed)
        failed = FlushPacket() != kCmdDone;
    const Lines executed = ExecutedMotion(unit);
    ASSERT_LE(executed.size(), stream.size());
    EXPECT_TRUE(std::equal(executed.begin(), executed.end(), stream.begin()))
        << "first difference at "
        << std::mismatch(executed.begin(), executed.end(), stream.begin()).first - executed.begin();
    if (!failed) {
        EXPECT_EQ(executed.size(), stream.size());
    }
    EXPECT_GT(unit.Stats().corruptedReplies, 5u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, UncheckedStreamTest,
                         ::testing::Values(UncheckedCase{"Packets1", true, 1}, UncheckedCase{"Packets2", true, 2},
                                           UncheckedCase{"Packets3", true, 3}, UncheckedCase{"Single1", false, 1},
                                           UncheckedCase{"Single2", false, 2}, UncheckedCase{"Single3", false, 3},
                                           UncheckedCase{"LostRequestsInPackets", true, 4, 0.04}),
                         [](const auto& info) { return std::string(info.param.name); });

// Requests lost inside packets: a lost start marker makes the unit take the packet's
// commands one by one, a lost command or end marker makes it refuse the packet. Every
// command still runs exactly once and in order, with checksums and without.
struct LostRequestCase {
    const char* name;
    bool checksum;
    uint32_t seed;
};
void PrintTo(const LostRequestCase& c, std::ostream* os)
{
    *os << c.name;
}

class LostRequestStreamTest : public LinkTest, public ::testing::WithParamInterface<LostRequestCase> {};

TEST_P(LostRequestStreamTest, EveryCommandRunsOnceInOrder)
{
    CheckSum = GetParam().checksum;
    sim::UnitOptions options = test::InstantUnit();
    options.queueCapacity = 1000;
    sim::Unit& unit = ServeSim(options);
    OpenLink();
    ASSERT_TRUE(SetCheckSumMode(GetParam().checksum));
    sim::FaultOptions faults;
    faults.seed = GetParam().seed;
    faults.lostRequestRate = 0.05;
    unit.SetFaults(faults);
    unit.ClearLog();

    SetPacketMode(true);
    const Lines stream = MotionStream(1500, GetParam().seed);
    for (const std::string& cmd : stream) {
        uint8_t r;
        while ((r = SendQueued(cmd)) == kCmdBusy) {
        }
        ASSERT_EQ(r, kCmdDone) << cmd;
        ASSERT_FALSE(CommFailure) << cmd;
    }
    ASSERT_EQ(FlushPacket(), kCmdDone);
    const Lines executed = ExecutedMotion(unit);
    EXPECT_TRUE(executed == stream)
        << "first difference at "
        << std::mismatch(executed.begin(), executed.end(), stream.begin(), stream.end()).first - executed.begin();
    EXPECT_GT(unit.Stats().lostRequests, 20u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LostRequestStreamTest,
                         ::testing::Values(LostRequestCase{"Unchecked1", false, 1},
                                           LostRequestCase{"Unchecked2", false, 2},
                                           LostRequestCase{"Checked1", true, 1}, LostRequestCase{"Checked2", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Requests lost on the way only one by one (in packets see LostRequestStreamTest).
INSTANTIATE_TEST_SUITE_P(Stream, FaultStreamTest,
                         ::testing::Values(StreamCase{"InPackets", true, 0.08, 0},
                                           StreamCase{"OneByOne", false, 0.02, 0.02}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mivora
