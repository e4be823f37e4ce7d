// A serial port that is there but that the user may not open (not in the group dialout):
// the operator is told so, with the fix, instead of "missing" or "in use".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_texts.h"
#include "link/serial_port.h"
#include "link/serial_port_failure.h"
#include "link_test_support.h"
#include "message_recorder.h"

namespace mivora {
namespace {

using test::LinkTest;

TEST(PortOpenFailure, EachReasonHasItsOwnMessageHelpAndLogLine)
{
    const struct {
        int error;
        PortOpenFailure failure;
        std::string text;
        int help;
        std::string log;
    } cases[] = {
        {EACCES, PortOpenFailure::kNoPermission,
         "Com port /dev/ttyUSB0 není možné otevřít: uživatel operator nemá oprávnění k sériovým portům.\r\n"
         "Přidejte uživatele do skupiny dialout (sudo usermod -aG dialout operator) a znovu se přihlaste.",
         0, "Err:Com port /dev/ttyUSB0 permission denied (user operator not in group dialout?)"},
        {EPERM, PortOpenFailure::kNoPermission, "", 0, ""},
        {EBUSY, PortOpenFailure::kInUse, "Com port /dev/ttyUSB0 používá jiný program", kHelpPortInUse,
         "Err:Com port /dev/ttyUSB0 in use by another program"},
        {EWOULDBLOCK, PortOpenFailure::kInUse, "", kHelpPortInUse, ""},
        {ENOENT, PortOpenFailure::kCannotOpen, "Com port /dev/ttyUSB0 není možné otevřít", 22, ""},
        {ENXIO, PortOpenFailure::kCannotOpen, "", 22, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(PortOpenFailureOf(c.error), c.failure);
        EXPECT_EQ(PortOpenFailureHelp(c.failure), c.help);
        if (!c.text.empty())
            EXPECT_EQ(PortOpenFailureText(c.failure, "/dev/ttyUSB0", "operator"), c.text);
        if (!c.log.empty() || c.failure == PortOpenFailure::kCannotOpen)
            EXPECT_EQ(PortOpenFailureLog(c.failure, "/dev/ttyUSB0", "operator"), c.log);
    }
}

// Mode bits stop every user but root; CI may run as root, where only the mapping above is tested.
TEST_F(LinkTest, APortTheUserMayNotOpenIsSaidToLackPermissionWithTheFix)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "run as root: mode bits do not stop root from opening the device";
    auto messages = test::MessageRecorder::Install();
    ServeScript([](const std::string&) { return std::string(); });
    const std::filesystem::path device = std::filesystem::canonical(ComLink(1));  // a pseudo-terminal of ours
    struct stat before {};
    ASSERT_EQ(stat(device.c_str(), &before), 0);
    ASSERT_EQ(chmod(device.c_str(), 0), 0);

    EXPECT_FALSE(ComOpen(1, 4, 'n', 8, 1, true));
    EXPECT_EQ(RStatus.PortStatus, 0);
    ASSERT_EQ(messages->Shown().size(), 1u);
    EXPECT_EQ(messages->Shown()[0].Text,
              PortOpenFailureText(PortOpenFailure::kNoPermission, ComLink(1), CurrentUserName()));
    EXPECT_NE(messages->Shown()[0].Text.find("dialout"), std::string::npos);
    EXPECT_EQ(messages->Shown()[0].Type, TMsgType::mtError);
    const std::vector<std::string> log = TLog::SysLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.ends_with(PortOpenFailureLog(PortOpenFailure::kNoPermission, ComLink(1), CurrentUserName()));
    }));

    // Logged even when the caller opens silently (the auto-detection's search).
    TLog::Reset();
    EXPECT_FALSE(ComOpen(1, 4, 'n', 8, 1, false));
    EXPECT_EQ(messages->Shown().size(), 1u);
    EXPECT_EQ(TLog::SysLines().size(), 1u);

    ASSERT_EQ(chmod(device.c_str(), before.st_mode & 07777), 0);
    EXPECT_TRUE(ComOpen(1, 4, 'n', 8, 1, true));
    ComClose();
}

}  // namespace
}  // namespace mivora
