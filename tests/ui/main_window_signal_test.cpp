// A stop signal while the main window runs a program: the signal is the operator's stop.
// The unit gets "H" at once, the cut ends where the machine stands with the spindle and the
// outputs off, nobody is asked (the interruption is answered "end here", the cycle's end
// message goes to the event log), the job's journal stays resumable and the window closes.
// The signal is raised in the test process, with the station's own handlers installed.
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <csignal>

#include "core/machine_state.h"
#include "core/stop_signals.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
#include "machine/job_journal.h"
#include "machine/machine_supervisor.h"
#include "main_window_fixture.h"
#include "ui/station_start.h"

namespace mivora::test {
namespace {

class MainWindowSignalTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        InstallStopSignals(SendStopNow);
        ResetStopSignals();
    }
    void TearDown() override
    {
        ResetStopSignals();
        MainWindowTest::TearDown();
    }

    // Connected, a program loaded (a tool change, then a slow cut with the spindle on) and
    // run from the menu until the cut is under way.
    void RunCut()
    {
        ServeUnit();
        Start([] {
            RGlob.Vymena.ParkAfterCyyle = false;
            RGlob.OnIntrUp = false;  // no lift on the interruption: nothing moves after the stop
            Vreteno.StartDwell = 0.05;
            Vreteno.StopDwell = 0.02;
        });
        ASSERT_TRUE(LinkReady);
        const std::string file =
            WriteProgram("cut.nc", "T1\nM6\nS10000 M3\nG0 X10 Y10 Z-1\nF2\nG1 X120 Y10 Z-1\nG0 Z0\n");
        ASSERT_TRUE(ui::LoadProgramNow(*main_, QString::fromStdString(file)));
        QTest::mouseClick(Button("SbtnRun"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Shown("PanelIntr"); }, 10000));
        QTest::mouseClick(Button("SbtnCont"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const sim::UnitState s = unit_->State();
                return s.queued > 0 && s.converterPermille > 0 && unit_->Position()[0] > 12;
            },
            10000));
    }
};

TEST_F(MainWindowSignalTest, SignalUnderACutStopsTheMachineAndClosesTheWindowResumable)
{
    RunCut();
    const size_t messages = presenter_->Messages().size();
    unit_->ClearLog();
    ASSERT_EQ(raise(SIGTERM), 0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !main_->isVisible(); }, 10000)) << "the window waits for somebody";
    EXPECT_FALSE(Supervisor().Busy());
    const sim::UnitState s = unit_->State();
    EXPECT_EQ(s.queued, 0u);
    EXPECT_EQ(s.outputs, 0xFF);
    EXPECT_EQ(s.converterPermille, 0);
    EXPECT_LT(unit_->Position()[0], 119) << "the cut ran to its end";
    // A vector already under way when the signal came may still arrive; none after the stop.
    const std::vector<std::string> sent = ExecutedCommands(*unit_);
    const auto stop = std::find(sent.begin(), sent.end(), "0H");
    ASSERT_NE(stop, sent.end()) << "no stop";
    for (auto c = stop; c != sent.end(); ++c)
        EXPECT_FALSE(c->size() > 2 && (*c)[0] == '0' && ((*c)[1] == 'L' || (*c)[1] == 'C')) << *c << " after the stop";

    EXPECT_EQ(LogLines("Usr:Signal SIGTERM - stop").size(), 1u);
    EXPECT_EQ(LogLines("Usr:End here").size(), 1u);
    EXPECT_TRUE(LogLines("Usr:End/park").empty());
    EXPECT_EQ(LogLines("Sys:End Mivora").size(), 1u);
    EXPECT_EQ(presenter_->Messages().size(), messages) << "nobody is asked";
    JobState job;
    ASSERT_EQ(ReadJournal(JournalPath(dir_), job), JournalRead::Ok);
    EXPECT_EQ(job.Cause, "ukončeno obsluhou");
    EXPECT_EQ(job.Tool, 1);
}

}  // namespace
}  // namespace mivora::test
