/*
 * Prepares a main window test and takes it down again. ServeUnit puts a simulated unit on the port
 * and comes before Start when the window is to connect to it; Start creates the windows, sets the
 * test's settings, saves them and shows the window until its start-up is done. The lookup helpers
 * find widgets by object name and record a test failure when there is none. TearDown also copes
 * with tests that stopped halfway, with a cycle still running.
 */
#include "main_window_fixture.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "config/extra_settings.h"
#include "core/event.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/program_start.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
#include "machine/machine_supervisor.h"
#include "nc/program_store.h"
#include "ui/station_start.h"
#include "ui/status_indicator.h"

namespace mivora::test {

namespace {
constexpr int kShortLimitMs = 100;
}  // namespace

void MainWindowTest::SetUp()
{
    // The base goes first because the lines below use its folder dir_.
    SimPortTest::SetUp();
    std::filesystem::create_directories(dir_ / "Logs");
    GcodeFileName.clear();
    GcodeFileAge = 0;
    Supervisor().Reset();  // no alarm or held machine from a test before
    presenter_ = std::make_shared<RecordingPresenter>(kMsgOk);
}

void MainWindowTest::TearDown()
{
    // Stays null in a test that never called Start.
    if (main_) {
        // A test that failed while a cycle runs or waits for the operator: end it.
        while (CycleThreadRunning()) {
            // The cycle may be moving or waiting for the operator's answer, so each round sends
            // both a stop and a decision. The decision is stored before the event that wakes the
            // waiting thread.
            PostStop();
            IntrDecision = 2;
            IntrDecisionEvent.Set();
            // Events must be processed while waiting: the machine thread's window calls run on
            // this thread and would otherwise block the cycle's end.
            QTest::qWait(5);
        }
        WaitCycleEnd();
        Close();
        main_.reset();
    }
    // Removed only after the window is gone, so that a question asked on closing is still answered
    // by the recorder.
    SetMsgPresenter(nullptr);
    SimPortTest::TearDown();
}

void MainWindowTest::ServeUnit(const std::function<void(sim::UnitOptions&)>& adjust)
{
    sim::UnitOptions options = ScaledUnit();
    options.counterAtPosition = true;
    // Runs last, so a test can override the options set above.
    if (adjust)
        adjust(options);
    ServeSim(options);
    ASSERT_TRUE(server_->Ok());
}

void MainWindowTest::Start(const std::function<void()>& adjust, bool writeCfg)
{
    StartProgram(dir_.string());
    main_ = ui::CreateStationWindows();
    ComPort = 1;
    AutoSearch = false;
    ShortTimeLimits(kShortLimitMs);
    RGlob.IntTimInterval = 25;
    RGlob.AutoClose = true;  // a load dialog closes itself
    RGlob.AutoCloseDelay = 0;
    // Never the real version address from a test: a closed loopback port answers at once.
    UpdateUrl = "http://127.0.0.1:9/verze.txt";
    // Comes after the defaults above, so a test's own values win, and before the save, so they
    // reach the parameter file.
    if (adjust)
        adjust();
    if (writeCfg) {
        ASSERT_TRUE(MachineParamSave(RGlob.CfgFileName));
    }
    // Installed before the window is shown, so messages raised during start-up are recorded and
    // answered.
    SetMsgPresenter(presenter_);
    main_->resize(1280, 800);
    main_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main_->InitDone(); }, 10000));
}

void MainWindowTest::Close()
{
    if (main_->isVisible())
        main_->close();
}

QPushButton* MainWindowTest::Button(const char* name) const
{
    auto* button = main_->findChild<QPushButton*>(name);
    // EXPECT does not stop the test, so a wrong name still returns null to the caller.
    EXPECT_NE(button, nullptr) << name;
    return button;
}

ui::StatusIndicator* MainWindowTest::Indicator(const char* name) const
{
    auto* indicator = main_->findChild<ui::StatusIndicator*>(name);
    EXPECT_NE(indicator, nullptr) << name;
    return indicator;
}

QTimer* MainWindowTest::Timer(const char* name) const
{
    auto* timer = main_->findChild<QTimer*>(name);
    EXPECT_NE(timer, nullptr) << name;
    return timer;
}

bool MainWindowTest::Shown(const char* name) const
{
    auto* widget = main_->findChild<QWidget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    // isVisible is also false when a parent is hidden, so a widget inside a hidden panel counts as
    // not shown.
    return widget && widget->isVisible();
}

std::string MainWindowTest::WriteProgram(const std::string& name, const std::string& text) const
{
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void MainWindowTest::Screenshot(const char* name) const
{
    const std::filesystem::path folder = std::filesystem::path(MIVORA_BIN_DIR).parent_path() / "artifacts";
    std::filesystem::create_directories(folder);
    QTest::qWait(50);  // the last changes painted
    EXPECT_TRUE(main_->grab().save(QString::fromStdString((folder / name).string() + ".png"), "PNG"));
}

}  // namespace mivora::test
