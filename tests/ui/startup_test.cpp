// The station's start-up and end as the main window runs them against the simulated unit.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "core/machine_state.h"
#include "core/message_port.h"
#include "main_window_fixture.h"
#include "ui/main_window.h"
#include "ui/status_indicator.h"

namespace mivora::test {
namespace {

using StartupTest = MainWindowTest;
namespace color = ui::indicator_color;

// `expected` appear in `events` in this order (other events may come between them).
void ExpectInOrder(const std::vector<std::string>& events, const std::vector<std::string>& expected)
{
    // The search position only moves forward, so a line that comes too early cannot satisfy a
    // later entry.
    auto at = events.begin();
    for (const std::string& e : expected) {
        // Matches the start of the line, so an entry may leave out the part that varies, as
        // "-----[" does.
        at = std::find_if(at, events.end(), [&](const std::string& line) { return line.rfind(e, 0) == 0; });
        // A failure ends this helper only; the calling test goes on with its other checks.
        ASSERT_NE(at, events.end()) << "missing or out of order: " << e;
        // Steps past the match, so one line cannot satisfy two entries: the same entry expected
        // twice needs two lines.
        ++at;
    }
}

TEST_F(StartupTest, LogsEveryStepInOrderAndConnects)
{
    ServeUnit();
    Start();
    ExpectInOrder(LogLines(),
                  {"-----[",  // FirstEntry: the run separator
                   "Sys:Mivora DAZUV v1.04", "Sys:System init Start", "Sys:Creating forms:", "Sys:Main created OK",
                   "Sys:CharPad created OK", "Sys:NumPad created OK", "Sys:Config created OK", "Sys:Jog created OK",
                   "Sys:Color created OK", "Sys:Msg created OK", "Sys:MachineRef created OK", "Sys:Tool created OK",
                   "Sys:Load created OK", "Sys:Senzor created OK", "Sys:AutoDetect created OK",
                   "Sys:MachineParam Load=default.cfg", "Sys:System init End"});
    EXPECT_TRUE(LinkReady);
    EXPECT_TRUE(Timer("IntTimer")->isActive());
    EXPECT_FALSE(Timer("TimerPortupdt")->isActive());
    // Connected, the station offers the machine buttons and not Connect; the test without
    // automatic connection expects the reverse.
    EXPECT_FALSE(Button("SbtnConnect")->isEnabled());
    for (const char* name : {"SbtnMachRef", "SbtnRefPoint", "SbtnRun"})
        EXPECT_TRUE(Button(name)->isEnabled()) << name;
    EXPECT_EQ(Indicator("RecPortStatus")->Fill(), color::kGoodFill);
    EXPECT_EQ(Indicator("RecKpxStatus")->Fill(), color::kGoodFill);
    EXPECT_TRUE(Shown("PanelMenu"));
    EXPECT_FALSE(Shown("PanelCycle"));
    EXPECT_FALSE(Shown("PanelIntr"));
    // The position read at start-up is on the position lines.
    EXPECT_NE(main_->findChild<QWidget*>("PanelMCS")->findChild<QLabel*>("LabMCSX")->text().indexOf("35.000"), -1);
}

TEST_F(StartupTest, WithoutAutoConnectOnlyConnectIsUsableAndThePortBlinks)
{
    ServeUnit();
    // Changed through the callback and not after Start, since the decision whether to connect
    // falls during the start-up.
    Start([] { AutoConnect = false; });
    EXPECT_FALSE(LinkReady);
    EXPECT_TRUE(Button("SbtnConnect")->isEnabled());
    for (const char* name : {"SbtnMachRef", "SbtnRefPoint", "SbtnRun"})
        EXPECT_FALSE(Button(name)->isEnabled()) << name;
    EXPECT_TRUE(Timer("BlinkTimer")->isActive());
    ui::StatusIndicator* port = Indicator("RecPortStatus");
    // The slot is called by hand, so each call advances the blinking by one step and the test need
    // not wait for the timer.
    main_->BlinkTimerTimer();
    const uint32_t first = port->Fill();
    main_->BlinkTimerTimer();
    EXPECT_NE(first, port->Fill());
    // The phase at the first call is not known, so either colour may come first, but the two must
    // be this pair.
    EXPECT_TRUE((first == color::kBlinkDark && port->Fill() == color::kBlinkBright) ||
                (first == color::kBlinkBright && port->Fill() == color::kBlinkDark));

    // "Připojit" connects; the machine buttons follow.
    QTest::mouseClick(Button("SbtnConnect"), Qt::LeftButton);
    // Checked straight after the click without waiting, so the connection has to be complete when
    // the click handler returns.
    EXPECT_TRUE(LinkReady);
    EXPECT_FALSE(Button("SbtnConnect")->isEnabled());
    EXPECT_TRUE(Button("SbtnRun")->isEnabled());
    EXPECT_EQ(port->Fill(), color::kGoodFill);
}

TEST_F(StartupTest, StartReferencingQuestionNamesThePosition)
{
    ServeUnit();
    // The answer has to be ready before Start, because the question is asked while Start runs.
    presenter_->Script({kMsgCancel});
    Start([] {
        RGlob.OnStartRefer = true;
        RGlob.OnStartReferAsk = true;
    });
    const auto messages = presenter_->Messages();
    ASSERT_FALSE(messages.empty());
    // Looks at the last message only, so others may come before it.
    EXPECT_EQ(messages.back().Type, TMsgType::mtSeriousQuestion);
    EXPECT_EQ(messages.back().HelpIndex, 26);
    EXPECT_NE(messages.back().Text.find("X=35.000 Y=42.000 Z=-12.000"), std::string::npos) << messages.back().Text;
    // Cancel: no referencing, the indicator keeps blinking.
    EXPECT_TRUE(LogLines("Sys:Auto machine ref.").empty());
    EXPECT_NE(RStatus.RefStatus, 2);
    EXPECT_TRUE(Timer("BlinkTimer")->isActive());
}

// The parameter file is saved at the end unless it could not be read at start-up: the
// defaults this run worked with would replace the operator's file.
class StartupEndTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StartupEndTest, SavesTheParameterFileUnlessItWasUnreadable)
{
    const bool unreadable = GetParam();
    const auto cfg = dir_ / "default.cfg";
    // On Linux this link can be opened, but reading from its beginning fails because nothing is
    // mapped at address 0. That gives a file that exists and cannot be read, even for a user whom
    // file permissions do not stop.
    if (unreadable)
        std::filesystem::create_symlink("/proc/self/mem", cfg);
    Start({}, !unreadable);
    EXPECT_EQ(main_->StartupParams(), unreadable ? ParamLoadResult::Unreadable : ParamLoadResult::Loaded);
    // Removes the file that was read, so that the existence check after Close can only be met by a
    // newly saved one.
    if (!unreadable)
        std::filesystem::remove(cfg);
    Close();
    EXPECT_FALSE(main_->isVisible());
    EXPECT_EQ(LogLines("Sys:End Mivora").size(), 1u);
    EXPECT_EQ(LogLines("Err:MachineParam Save skipped").size(), unreadable ? 1u : 0u);
    // Saving over the link could leave a regular file in its place, so the link still being there
    // shows that the unreadable file was left alone. In the readable case the saved file must be a
    // regular one.
    EXPECT_EQ(std::filesystem::is_symlink(cfg), unreadable);
    EXPECT_TRUE(std::filesystem::exists(cfg));  // the file read at start-up, or the one saved now
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Logs" / "Last-00000000.log"));
}

// Bool() runs the test with false and then true, so the readable case comes first.
INSTANTIATE_TEST_SUITE_P(ParameterFile, StartupEndTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unreadable" : "Readable"; });

}  // namespace
}  // namespace mivora::test
