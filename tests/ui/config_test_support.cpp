/*
 * Sets up the surroundings of a configuration window test and takes them down again. SetUp lays
 * defaults, a program folder, a recording presenter and short time limits over the base fixture. A
 * test then chooses what stands behind a COM port, a simulated unit or a mute terminal, before it
 * connects. Much of this state is global, so the order of the assignments matters.
 */
#include "config_test_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include "config/default_config.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "link/connection.h"
#include "link/transport.h"
#include "machine/station.h"

namespace mivora::test {

namespace {
constexpr int kShortLimitMs = 40;
}

bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // Checked after `done`, so the condition is tried at least once, even with a limit of 0.
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void ConfigUiTest::SetUp()
{
    SimPortTest::SetUp();
    // Runs before the assignments below, so that these have the last word.
    InitDefaultCfg();
    SetProgramDir(dir_.string());
    StationLoadSettings();  // as the main window's first showing: no file here, spindle taken as stopped
    presenter_ = std::make_shared<RecordingPresenter>();
    SetMsgPresenter(presenter_);
    RGlob.IpIdKpx = "00000000";
    ShortTimeLimits(kShortLimitMs);
    RGlob.StatTimInterval = 10;
    RGlob.IntTimInterval = 10;
    LinkTiming timing;
    timing.checkSumModeLimit = kShortLimitMs;
    timing.discardLimit = 2;
    SetLinkTiming(timing);
    RefreshLinkSettings();
}

void ConfigUiTest::TearDown()
{
    SimPortTest::TearDown();
    for (int fd : silentMasters_)
        ::close(fd);
    SetMsgPresenter(nullptr);
}

sim::Unit& ConfigUiTest::ServeSim(int com, int baud)
{
    return SimPortTest::ServeSim(InstantUnit(), com, baud);
}

void ConfigUiTest::Connect()
{
    ServeSim(1);
    ComPort = 1;
    RefreshLinkSettings();
    // A failed ASSERT returns from Connect only; the calling test runs on.
    ASSERT_TRUE(KpxConnect(false));
}

void ConfigUiTest::LinkToSilence(int com)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // The master stays open until TearDown: with it closed, the terminal would report a hang-up
    // instead of silence.
    silentMasters_.push_back(master);
    std::filesystem::create_directories(dir_ / "ports");
    // Throws if the link exists, so each COM number can be used once per test.
    std::filesystem::create_symlink(::ptsname(master), ComLink(com));
}

void ConfigUiTest::Screenshot(QWidget* widget, const QString& name)
{
    const QString folder = QString(MIVORA_BIN_DIR) + "/../artifacts";
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + name + ".png");
}

}  // namespace mivora::test
