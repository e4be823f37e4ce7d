// The serial port over a real pseudo-terminal: line settings as the device sees them,
// line assembly, time-outs, and what the operator is told when a port cannot be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "core/com_ports.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_texts.h"
#include "link/serial_port.h"
#include "link_test_support.h"
#include "message_recorder.h"

namespace mivora {
namespace {

using test::LinkTest;

struct RateCase {
    uint8_t baud;
    float stopBits;
    int rate;
    int stopBitsOnLine;  // Linux has no 1.5: the longer two
};

class LineSettingsTest : public LinkTest, public ::testing::WithParamInterface<RateCase> {};

// A pseudo-terminal keeps 8 bits without parity whatever is asked (the frame flags are
// checked below); rates, stop bits, raw mode and flow control it keeps as set.
TEST_P(LineSettingsTest, DeviceGetsRateStopBitsAndRawModeWithoutFlowControl)
{
    const RateCase& c = GetParam();
    test::ScriptedPeer& peer = ServeScript([](const std::string&) { return std::string(); });
    ASSERT_TRUE(ComOpen(1, 4, 'n', 8, 1, false));  // a rate from before
    ASSERT_TRUE(ComOpen(1, c.baud, 'n', 8, c.stopBits, false));
    const LineState s = peer.SlaveLineState();
    EXPECT_EQ(s.inputRate, c.rate);
    EXPECT_EQ(s.outputRate, c.rate);
    EXPECT_EQ(s.stopBits, c.stopBitsOnLine);
    EXPECT_FALSE(s.hardwareFlow);
    EXPECT_FALSE(s.softwareFlow);
    EXPECT_TRUE(s.raw);
    EXPECT_TRUE(s.readReturnsAtOnce);
}

// Index 9 has no rate: the line keeps the one it had.
INSTANTIATE_TEST_SUITE_P(Table, LineSettingsTest,
                         ::testing::Values(RateCase{0, 1, 9600, 1}, RateCase{4, 2, 115200, 2},
                                           RateCase{7, 1, 921600, 1}, RateCase{8, 1, 6000000, 1},
                                           RateCase{3, 1.5f, 57600, 2}, RateCase{9, 1, 115200, 1}));

struct FrameCase {
    char parity;
    uint8_t dataBits;
    float stopBits;
    tcflag_t expected;  // of PARENB | PARODD | CMSPAR | CSIZE | CSTOPB
};

TEST(LineSettings, FrameFlagsFollowParityLetterDataAndStopBits)
{
    const tcflag_t mask = PARENB | PARODD | CMSPAR | CSIZE | CSTOPB;
    const FrameCase cases[] = {
        {'n', 8, 1, CS8},
        {'o', 7, 2, PARENB | PARODD | CS7 | CSTOPB},
        {'e', 8, 1, PARENB | CS8},
        {'m', 8, 1, PARENB | PARODD | CMSPAR | CS8},
        {'s', 5, 1.5f, PARENB | CMSPAR | CS5 | CSTOPB},
        {'x', 6, 1, PARENB | CS6},  // unknown letter: the parity given before stays
        {'N', 8, 0, PARENB | CS8},  // only lower case letters count
        {'n', 9, 1, CS7},           // no such size: the size given before stays
    };
    for (const FrameCase& c : cases) {
        const tcflag_t before = PARENB | CS7 | CSTOPB;
        EXPECT_EQ(FrameControlFlags(before, c.parity, c.dataBits, c.stopBits) & mask, c.expected)
            << c.parity << int(c.dataBits) << c.stopBits;
    }
}

TEST_F(LinkTest, BytesAfterTheCrWaitForTheNextReadUnlessAWriteDiscardsThem)
{
    ServeScript([](const std::string& line) { return line == "!A" ? std::string("0abc\r0de") : std::string("1"); });
    ASSERT_TRUE(ComOpen(1, 4, 'n', 8, 1, false));
    std::string line;
    ComWrite("!A\r");
    ASSERT_TRUE(ComReadLine(1000, line));
    EXPECT_EQ(line, "0abc");
    ASSERT_TRUE(ComReadLine(1000, line));
    EXPECT_EQ(line, "0de");

    ComWrite("!A\r");
    ASSERT_TRUE(ComReadLine(1000, line));
    EXPECT_EQ(line, "0abc");
    usleep(20000);  // "0de" has arrived by now
    ComWrite("!B\r");
    ASSERT_TRUE(ComReadLine(1000, line));
    EXPECT_EQ(line, "1");
}

TEST_F(LinkTest, ReadWithoutReplyTimesOutAndLeavesTheLine)
{
    ServeScript([](const std::string&) { return std::string(); });
    ASSERT_TRUE(ComOpen(1, 4, 'n', 8, 1, false));
    std::string line = "before";
    ComWrite("!0?\r");
    EXPECT_FALSE(ComReadLine(20, line));
    EXPECT_EQ(line, "before");
    ComClose();
    EXPECT_FALSE(ComReadLine(5, line));  // a closed port gets no bytes
    EXPECT_EQ(line, "before");
}

TEST_F(LinkTest, OpenCloseSetPortStatusAndPortOpen)
{
    ServeScript([](const std::string&) { return std::string(); });
    ASSERT_TRUE(ComOpen(1, 4, 'n', 8, 1, false));
    EXPECT_TRUE(PortOpen);
    EXPECT_EQ(RStatus.PortStatus, 2);
    EXPECT_EQ(ComDeviceName(), ComLink(1));
    ComClose();
    EXPECT_FALSE(PortOpen);
    EXPECT_EQ(RStatus.PortStatus, 1);
}

TEST_F(LinkTest, FailedOpenNamesTheDeviceTheUserSetUp)
{
    auto messages = test::MessageRecorder::Install();
    LinkToNothing(12);
    EXPECT_FALSE(ComOpen(12, 4, 'n', 8, 1, true));
    EXPECT_FALSE(PortOpen);
    EXPECT_EQ(RStatus.PortStatus, 0);
    ASSERT_EQ(messages->Shown().size(), 1u);
    EXPECT_EQ(messages->Shown()[0].Text, "Com port " + ComLink(12) + " není možné otevřít");
    EXPECT_EQ(messages->Shown()[0].Type, TMsgType::mtError);
    EXPECT_EQ(messages->Shown()[0].HelpIndex, 22);

    EXPECT_FALSE(ComOpen(12, 4, 'n', 8, 1, false));
    EXPECT_EQ(messages->Shown().size(), 1u);  // silent without the flag
}

TEST_F(LinkTest, AFileThatIsNoTerminalIsNoPort)
{
    std::filesystem::create_directories(dir_ / "ports");
    std::ofstream(ComLink(3)) << "not a device";
    EXPECT_FALSE(ComOpen(3, 4, 'n', 8, 1, false));
    EXPECT_EQ(RStatus.PortStatus, 0);
}

TEST_F(LinkTest, APortHeldByAnotherProgramDoesNotOpenAndIsSaidToBeInUse)
{
    auto messages = test::MessageRecorder::Install();
    ServeScript([](const std::string&) { return std::string(); });
    const int other = open(ComLink(1).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(ComOpen(1, 4, 'n', 8, 1, true));
    EXPECT_EQ(RStatus.PortStatus, 0);
    ASSERT_EQ(messages->Shown().size(), 1u);
    EXPECT_EQ(messages->Shown()[0].Text, "Com port " + ComLink(1) + " používá jiný program");
    EXPECT_EQ(messages->Shown()[0].HelpIndex, kHelpPortInUse);
    const std::vector<std::string> log = TLog::SysLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.ends_with("Err:Com port " + ComLink(1) + " in use by another program");
    }));
    close(other);
    EXPECT_TRUE(ComOpen(1, 4, 'n', 8, 1, true));
    EXPECT_EQ(messages->Shown().size(), 1u);
}

TEST_F(LinkTest, TwoStationsCannotShareAPort)
{
    ServeScript([](const std::string&) { return std::string(); });
    ASSERT_TRUE(ComOpen(1, 4, 'n', 8, 1, false));
    // Another process opening the same device: it is refused while this one holds it.
    const int other = open(ComLink(1).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (other >= 0) {  // a superuser passes the exclusive mode; the lock still holds
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        close(other);
    } else {
        EXPECT_EQ(errno, EBUSY);
    }
    ComClose();
}

TEST(ComPorts, NumberResolvesToTheLinkElseToTheUsbAdapter)
{
    char pattern[] = "/tmp/mivora-com-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    EXPECT_EQ(ComLinkPath(dir, 12), dir + "/ports/COM12");
    EXPECT_EQ(ComDevicePath(dir, 12), "/dev/ttyUSB11");
    EXPECT_EQ(ComDevicePath(dir, 1), "/dev/ttyUSB0");
    EXPECT_EQ(ComDevicePath(dir, 0), "");
    std::filesystem::create_directories(dir + "/ports");
    std::filesystem::create_symlink("/dev/missing-target", dir + "/ports/COM12");
    EXPECT_EQ(ComDevicePath(dir, 12), dir + "/ports/COM12");  // even when it leads nowhere
    EXPECT_EQ(ComDevicePath("", 12), "/dev/ttyUSB11");
    std::filesystem::remove_all(dir);
}

TEST(BaudTable, NineRatesAndNoneOutside)
{
    EXPECT_EQ(BaudRate(0), 9600);
    EXPECT_EQ(BaudRate(4), 115200);
    EXPECT_EQ(BaudRate(8), 6000000);
    EXPECT_EQ(BaudRate(9), 0);
    EXPECT_EQ(BaudRate(-1), 0);
}

}  // namespace
}  // namespace mivora
