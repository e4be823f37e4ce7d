// The command set: wire texts of every routine and how replies are read.
#include <gtest/gtest.h>

#include <atomic>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/commands.h"
#include "link/transport.h"
#include "link_test_support.h"

namespace mivora {
namespace {

using test::LinkTest;
using Lines = std::vector<std::string>;

// One move and its wire text. last and next are absolute positions in steps; text has no unit
// address, which SendSegment puts in front.
struct SegmentCase {
    char letter;
    OsyInt last;
    OsyInt next;
    const char* text;
};

TEST(Commands, SegmentTextSendsOnlyTheAxesItNeedsWithZTurned)
{
    // Each number is next minus last, with the sign of Z reversed, and unchanged axes at the end
    // of the list are dropped. From (10,10,-10) to (0,0,0) the differences are -10, -10 and +10,
    // so the text is C-10,-10,-10. With no axis changed a single 0 remains.
    const SegmentCase cases[] = {
        {'L', {0, 0, 0}, {200, 0, -100}, "L200,0,100"},  // +1 mm X, -0.5 mm Z at 200 steps/mm
        {'L', {0, 0, 0}, {0, 100, 0}, "L0,100"},         // Y only
        {'L', {0, 0, 0}, {150, -20, 0}, "L150,-20"},     // no Z: the list stops after Y
        {'L', {0, 0, 0}, {0, 0, -40}, "L0,0,40"},        // Z only keeps both zeros before it
        {'L', {0, 0, 0}, {-5, 0, 7}, "L-5,0,-7"},        {'C', {10, 10, -10}, {11, 10, -10}, "C1"},
        {'L', {50, 7, -3}, {250, 7, -3}, "L200"},                                            // X only: no commas
        {'C', {10, 10, -10}, {0, 0, 0}, "C-10,-10,-10"}, {'L', {5, 5, 5}, {5, 5, 5}, "L0"},  // the standstill wait
    };
    for (const SegmentCase& c : cases)
        EXPECT_EQ(SegmentText(c.letter, c.last, c.next), c.text);
}

TEST(Commands, PositionDataIsThreeCountsWithZTurned)
{
    OsyInt counts;
    ASSERT_TRUE(ParsePositionData("400,-200,300,", counts));
    EXPECT_EQ(counts, (OsyInt{400, -200, -300}));
    const Osy mm = CountsToMm(counts, Osy{200, 200, 200}, 0);
    EXPECT_FLOAT_EQ(mm.x, 2.0f);
    EXPECT_FLOAT_EQ(mm.y, -1.0f);
    EXPECT_FLOAT_EQ(mm.z, -1.5f);
    // The third argument corrects X by Y: 1000 counts are 5 mm of Y, and a value of 1.0 takes a
    // thousandth of that, 0.005 mm, off X.
    EXPECT_FLOAT_EQ(CountsToMm(OsyInt{0, 1000, 0}, Osy{200, 200, 200}, 1.0).x, -0.005f);

    const OsyInt before{1, 2, 3};
    // The comma after the third count is required, so a reply cut off at its end is not taken for
    // a shorter number. A rejected text leaves the caller's counts as they were.
    for (const char* bad : {"400,-200", "400,-200,300", "a,1,2,", ",1,2,", "1.5,2,3,", ""}) {
        counts = before;
        EXPECT_FALSE(ParsePositionData(bad, counts)) << bad;
        EXPECT_EQ(counts, before);
    }
}

TEST(Commands, SpeedValuesAreRoundedAndKeptInRange)
{
    // 150 times 200 steps/mm divided by 1000 gives 30; results outside 1 to 10000, negative ones
    // included, are moved to the nearer limit.
    EXPECT_EQ(AccelerationValue(150, 200), 30);
    EXPECT_EQ(AccelerationValue(0.001, 200), 1);
    EXPECT_EQ(AccelerationValue(1e9, 200), 10000);
    EXPECT_EQ(AccelerationValue(-5, 200), 1);
    EXPECT_EQ(ShortVectorValue(0.1, 200), 20);
    EXPECT_EQ(SpindlePermille(12000, 24000), 500);
    // One revolution of 24000 is about 0.04 permille and is raised to 1, so a speed above zero is
    // not sent as a stop. Zero stays zero, and a maximum of zero gives full scale instead of a
    // division by zero.
    EXPECT_EQ(SpindlePermille(1, 24000), 1);
    EXPECT_EQ(SpindlePermille(0, 24000), 0);
    EXPECT_EQ(SpindlePermille(5000, 0), 1000);
}

TEST(Commands, MaxPulsuComesAfterTheFirstSlash)
{
    int32_t rate = -1;
    ASSERT_TRUE(ParseMaxPulsu("KPX-IP v2.04/100 kSt/s", rate));
    EXPECT_EQ(rate, 100000);
    // Reading stops at the comma, so 2,5 counts as 2 and becomes 2000 steps/s. Text without a
    // digit right after the slash is refused and leaves rate untouched.
    ASSERT_TRUE(ParseMaxPulsu("IP/2,5", rate));
    EXPECT_EQ(rate, 2000);
    rate = -1;
    EXPECT_FALSE(ParseMaxPulsu("KPX-IP v2.04", rate));
    EXPECT_FALSE(ParseMaxPulsu("IP/ fast", rate));
    EXPECT_EQ(rate, -1);
}

TEST_F(LinkTest, RoutinesSendTheirCommandsToTheUnit)
{
    sim::Unit& unit = ServeSim(test::InstantUnit());
    OpenLink();
    ASSERT_TRUE(SetupInterrupts('0', 0x0105, 0x0001));
    int32_t lastAcceleration = 0;
    ASSERT_TRUE(SpeedSetup('0', 'K', true, 150, 200, 0.1, lastAcceleration));
    EXPECT_EQ(lastAcceleration, 30);
    EXPECT_EQ(WriteOutputs('0', 0xFE), 0);
    EXPECT_EQ(SendSpindleSpeed('7', 12000, 24000), 0);
    EXPECT_EQ(SendSpindleSpeed('N', 12000, 24000), 0);
    EXPECT_EQ(SendSegment('0', true, OsyInt{0, 0, 0}, OsyInt{200, 0, -100}), 0);
    // The interrupt words go out a byte at a time, low byte first: 0x0105 becomes SW0,05 and
    // SW1,01, then the polarity 0x0001 becomes SW2,01 and SW3,00. The spindle call with address N
    // returns 0 but leaves no command here.
    EXPECT_EQ(test::ExecutedCommands(unit), (Lines{"0SW0,05", "0SW1,01", "0SW2,01", "0SW3,00", "0VK", "0A30", "0$20",
                                                   "0O0,FE", "7V500", "0C200,0,100"}));
    const sim::UnitState state = unit.State();
    EXPECT_EQ(state.intrEnable, 0x0105);
    EXPECT_EQ(state.intrPolarity, 0x0001);
    EXPECT_EQ(state.outputs, 0xFE);
    EXPECT_EQ(state.converterPermille, 500);
}

TEST_F(LinkTest, InputWordJoinsBothBytes)
{
    sim::Unit& unit = ServeSim(test::InstantUnit());
    OpenLink();
    EXPECT_EQ(ReadInputWord('0'), 0x7FFF);
    unit.Press(3);
    unit.Press(9);
    // A pressed input reads as 0. Inputs 3 and 9 lie in different bytes, so the result 0x7DF7 is
    // right only if both bytes are read and joined in the right order.
    EXPECT_EQ(ReadInputWord('0'), 0x7FFF & ~(1 << 3) & ~(1 << 9));
    EXPECT_FALSE(CommFailure);
}

TEST_F(LinkTest, UnreadableOrRefusedRepliesGiveNoInputWord)
{
    std::atomic<bool> refuse{false};  // the peer answers on its own thread
    ServeScript([&](const std::string& line) {
        if (line == "!0I1")
            return std::string("0 12");
        return std::string(refuse ? "3" : "0 ZZ");
    });
    OpenLink();
    // One good byte is not enough. Since 0 would also mean that the inputs are all pressed,
    // CommFailure is what tells an unreadable reply apart.
    EXPECT_EQ(ReadInputWord('0'), 0);
    EXPECT_TRUE(CommFailure);
    refuse = true;
    EXPECT_EQ(ReadInputWord('0'), 0);
}

TEST_F(LinkTest, RefusedInterruptSetupIsLogged)
{
    // Only the second of the four interrupt commands is refused; that alone makes the whole setup
    // fail.
    ServeScript([](const std::string& line) { return std::string(line == "!0SW1,01" ? "5" : "0"); });
    OpenLink();
    EXPECT_FALSE(SetupInterrupts('0', 0x0105, 0x0001));
    EXPECT_EQ(test::LogLines("Err:Init intr sys").size(), 1u);
}

TEST_F(LinkTest, ARefusedValueIsNamedWithItsCommand)
{
    ServeSim(test::InstantUnit());
    OpenLink();
    TakeRefusal();  // what earlier tests left
    // A vector longer than the unit takes is refused with "value out of range".
    EXPECT_EQ(SendSegment('0', false, OsyInt{0, 0, 0}, OsyInt{200000000, 0, 0}), 5);
    EXPECT_EQ(test::LogLines("Err:Unit refused 0L200000000 (code 5)").size(), 1u);
    const std::optional<Refusal> refusal = TakeRefusal();
    ASSERT_TRUE(refusal);
    // The text drops the unit address in front of the command, and the value it names is
    // everything from the first digit after the letters, as in 0,05 for SW0,05.
    EXPECT_EQ(RefusalText(*refusal), "Jednotka KPX odmítla příkaz L200000000: hodnota 200000000 je mimo rozsah.");
    EXPECT_FALSE(TakeRefusal());  // taken once

    EXPECT_EQ(RefusalText({"0VK", 3}), "Jednotka KPX odmítla příkaz VK: Neznámý příkaz.");
    EXPECT_EQ(RefusalText({"0XM1000", 5}), "Jednotka KPX odmítla příkaz XM1000: hodnota 1000 je mimo rozsah.");
    EXPECT_EQ(RefusalText({"0SW0,05", 5}), "Jednotka KPX odmítla příkaz SW0,05: hodnota 0,05 je mimo rozsah.");
    NoteRefusal("0L0", 1);  // busy is no refusal
    EXPECT_FALSE(TakeRefusal());
}

// One reply to SR6 with the dwell flag passed in, and the software flag and log line expected from
// them.
struct CauseCase {
    const char* sr6;
    bool dwell;
    bool software;
    const char* log;
};

TEST_F(LinkTest, InterruptCauseNamesTheHighestInputOrTheSoftwareStop)
{
    // SR4 and SR5 give the inputs as 0x0105, bits 0, 2 and 8, so the highest names In8. The first
    // two rows differ only in bit 0x10 of the SR6 reply, which marks a software stop and wins over
    // the inputs. In the third row the dwell flag has the same effect without that bit.
    const CauseCase cases[] = {{"8 40", false, false, "Sys:intr cause:In8"},
                               {"8 50", false, true, "Sys:Intr cause SW"},
                               {"0 00", true, true, "Sys:Intr cause SW"},
                               {"0 X", false, false, ""}};
    std::atomic<size_t> current{0};  // the peer answers on its own thread
    ServeScript(test::WithRepeatRequest([&](const std::string& line) {
        if (line == "!0SR4")
            return std::string("0 05");
        if (line == "!0SR5")
            return std::string("0 01");
        return std::string(cases[current].sr6);
    }));
    OpenLink();
    IndexedArray<std::string, 0, 15> names;
    for (int i = 0; i < 16; ++i)
        names[i] = "In" + std::to_string(i);
    // The loop ends with current at 3, so the call after it gets the fourth row's reply.
    for (; current < 3; ++current) {
        const CauseCase& c = cases[current];
        TLog::Reset();
        ASSERT_TRUE(ReadInterruptCause(KpxAddresses{}, c.dwell, names));
        EXPECT_EQ(IntrInputs, 0x0105);
        EXPECT_EQ(IntrSoftware, c.software);
        EXPECT_EQ(test::LogLines("Sys:"), Lines{c.log});
    }
    EXPECT_FALSE(ReadInterruptCause(KpxAddresses{}, false, names));  // "0 X" is no number
    EXPECT_TRUE(CommFailure);
}

TEST_F(LinkTest, ChecksumModeReachesTheUnitWhateverModeItIsIn)
{
    sim::Unit& unit = ServeSim(test::InstantUnit());
    OpenLink();
    EXPECT_TRUE(SetCheckSumMode(true));
    EXPECT_TRUE(unit.State().checksumIp);
    EXPECT_TRUE(unit.State().checksumCnt);
    EXPECT_TRUE(SetCheckSumMode(true));  // already on: the plain form is refused, the other taken
    EXPECT_TRUE(SetCheckSumMode(false));
    EXPECT_FALSE(unit.State().checksumIp);
}

}  // namespace
}  // namespace mivora
