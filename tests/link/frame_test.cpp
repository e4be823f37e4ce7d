// The pure protocol pieces: frames, checksums, reply verdicts, the stored-reply form and
// the line assembler.
#include <gtest/gtest.h>

#include "link/frame.h"
#include "link/serial_port.h"

namespace mivora {
namespace {

// The character codes are added up and the low byte goes out as two hex digits. A comma inside the
// command counts too: "!0C-200,5," adds up to 0x1E0, which leaves E0.
TEST(Frame, ChecksumCoversEverythingFromTheBangToTheComma)
{
    EXPECT_EQ(FrameText("0?", true), "!0?,BC");  // 0x21 + 0x30 + 0x3F + 0x2C = 0xBC
    EXPECT_EQ(FrameText("0?", false), "!0?");
    EXPECT_EQ(FrameText("0C-200,5", true), "!0C-200,5,E0");
}

// One received line and the verdict expected for it. Code 17 covers both no line at all and an
// empty one, 16 a line that does not start with a hex digit, 18 a checksum that is missing or does
// not match.
struct VerdictCase {
    const char* name;
    bool gotLine;
    const char* line;
    bool checksum;
    uint8_t code;
    const char* reply;
    bool flag;
};
// Names the case in test listings instead of a byte dump of the struct.
void PrintTo(const VerdictCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplyVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

// The status digit carries two things: its 8 bit becomes the flag and the lower bits the code, so
// "9" gives code 1 with the flag set. A matching checksum is cut off the reply together with its
// comma; after a mismatch the reply keeps the whole line.
TEST_P(ReplyVerdictTest, JudgesTheLine)
{
    const VerdictCase& c = GetParam();
    const ReplyVerdict v = JudgeReply(c.gotLine, c.line, c.checksum);
    EXPECT_EQ(v.code, c.code);
    EXPECT_EQ(v.reply, c.reply);
    EXPECT_EQ(v.flag, c.flag);
}

// "0IP," sums to 0x30 + 0x49 + 0x50 + 0x2C = 0xF5.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyVerdictTest,
                         ::testing::Values(VerdictCase{"NoLine", false, "", false, 17, "", false},
                                           VerdictCase{"EmptyLine", true, "", false, 17, "", false},
                                           VerdictCase{"NotHex", true, "G...", false, 16, "G...", false},
                                           VerdictCase{"BusyWithFlag", true, "9", false, 1, "9", true},
                                           VerdictCase{"DoneWithFlag", true, "8", false, 0, "8", true},
                                           VerdictCase{"UnitError", true, "5", false, 5, "5", false},
                                           VerdictCase{"ChecksumOk", true, "0IP,F5", true, 0, "0IP", false},
                                           VerdictCase{"ChecksumLowerCase", true, "0IP,f5", true, 0, "0IP", false},
                                           VerdictCase{"ChecksumWrong", true, "0IP,XX", true, 18, "0IP,XX", false},
                                           VerdictCase{"ChecksumOffByOne", true, "0IP,F4", true, 18, "0IP,F4", false},
                                           VerdictCase{"ChecksumMissing", true, "0", true, 18, "0", false},
                                           VerdictCase{"NoCommaBeforeSum", true, "0IPF5", true, 18, "0IPF5", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The echo lies between ">" and "=", commas included; what follows "=" is the reply, with its
// spaces and trailing comma kept. A line lacking either mark is not found.
TEST(Frame, StoredReplySplitsEchoAndReply)
{
    const StoredReply s = ParseStoredReply("0 >0C100,-5=0");
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.echo, "0C100,-5");
    EXPECT_EQ(s.reply, "0");
    const StoredReply data = ParseStoredReply("0 >0P4=0 1,2,3,");
    EXPECT_EQ(data.echo, "0P4");
    EXPECT_EQ(data.reply, "0 1,2,3,");
    EXPECT_FALSE(ParseStoredReply("0 >0C100").found);
    EXPECT_FALSE(ParseStoredReply("0=").found);
}

// Push writes to the caller's string only when CR ends the line. The second CR meets an emptied
// buffer and still completes a line, an empty one.
TEST(LineAssembler, ReturnsTheLineAtCrWithLfKept)
{
    LineAssembler a;
    std::string line = "untouched";
    for (char c : std::string("0a\nb"))
        EXPECT_FALSE(a.Push(c, line));
    EXPECT_EQ(line, "untouched");
    EXPECT_TRUE(a.Push('\r', line));
    EXPECT_EQ(line, "0a\nb");
    EXPECT_TRUE(a.Push('\r', line));
    EXPECT_EQ(line, "");
}

// Of 600 characters the first 345 are dropped, so the line starts with 'h' (345 % 26 = 7).
TEST(LineAssembler, AnOverlongLineKeepsItsNewest255Characters)
{
    LineAssembler a;
    std::string sent;
    for (int i = 0; i < 600; ++i)
        sent += static_cast<char>('a' + i % 26);
    std::string line;
    for (char c : sent)
        a.Push(c, line);
    ASSERT_TRUE(a.Push('\r', line));
    EXPECT_EQ(line, sent.substr(600 - 255));
}

// Without Clear the "x" would run into the next line and give "x0".
TEST(LineAssembler, ClearForgetsAPartialLine)
{
    LineAssembler a;
    std::string line;
    a.Push('x', line);
    a.Clear();
    a.Push('0', line);
    ASSERT_TRUE(a.Push('\r', line));
    EXPECT_EQ(line, "0");
}

}  // namespace
}  // namespace mivora
