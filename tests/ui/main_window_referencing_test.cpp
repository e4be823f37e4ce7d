// A referencing sent to the background ("Na pozadí") through the real widgets against the
// simulated unit: the main window keeps showing where the machine is and how the
// referencing ended, and "Konec" ends a referencing that still runs.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "core/machine_state.h"
#include "gui_test_util.h"
#include "machine/machine_supervisor.h"
#include "machine/referencing_state.h"
#include "main_window_fixture.h"
#include "ui/machine/referencing_dialog.h"
#include "ui/main_window.h"
#include "ui/status_indicator.h"

namespace mivora::test {
namespace {

namespace color = ui::indicator_color;

// The idle flag and the supervisor's lease are separate state, so both must show the end: a test
// that went on with the lease still held would meet a busy machine.
bool ReferencingEnded()
{
    return RefIdle && !Supervisor().Holds(MachineJob::Referencing);
}

class MainWindowReferencingTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        // A failed check may leave the referencing running: the window cannot close over it.
        if (!ReferencingEnded()) {
            PostStop();
            // The result is not checked: the wait keeps events running for up to 20 s so that the
            // stop can take effect, and the teardown goes on either way.
            QTest::qWaitFor(ReferencingEnded, 20000);
        }
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->done(QDialog::Rejected);
        MainWindowTest::TearDown();
    }

    // Far from the switches and slow, so that each search lasts many position ticks.
    void StartStation(const std::function<void(sim::UnitOptions&)>& adjustUnit = {})
    {
        // The case's own adjustment runs after the default start position and can override it. An
        // empty std::function tests false, so a plain StartStation() keeps the defaults.
        ServeUnit([&](sim::UnitOptions& o) {
            o.start = {150.0, 150.0, -45.0};
            if (adjustUnit)
                adjustUnit(o);
        });
        Start([] {
            RGlob.OnStartRefer = false;
            RGlob.Vymena.ParkAfterRef = false;
            VRef = {1.0f, 1.0f, 1.0f};
        });
        ASSERT_TRUE(LinkReady);
        // The input polling has settled, as it has long before an operator's first press.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Indicator("RecIntrStatus")->Fill() == color::kGoodFill; }, 5000));
    }

    // "Reference" from the menu, then "Na pozadí" while the Z search runs.
    void ReferenceInBackground()
    {
        bool sent = false;
        // Queued before the click on purpose: the click does not return while the dialog's modal
        // loop runs, so the dialog's button has to be pressed by a timer that fires inside that
        // loop.
        QTimer::singleShot(0, main_.get(), [&] {
            ui::ReferencingDialog* dialog = nullptr;
            const bool shown = QTest::qWaitFor(
                [&] {
                    return (dialog = qobject_cast<ui::ReferencingDialog*>(QApplication::activeModalWidget())) !=
                           nullptr;
                },
                10000);
            if (!shown)
                return;
            // Index 2 is the Z axis. Pressing sooner would send the dialog away before the search
            // had begun.
            if (QTest::qWaitFor([] { return RefAxisStatus[2] == kRefSearching; }, 20000)) {
                QTest::mouseClick(FindButton(dialog, QString::fromUtf8("Na pozadí")), Qt::LeftButton);
                sent = true;
            }
            // Still open here when the Z search never came or the press did not send the dialog
            // away. It has to be closed, or the click below would not return; the referencing is
            // stopped first, so the Holds check then fails even if `sent` is true.
            if (dialog->isVisible()) {
                PostStop();
                QTest::qWaitFor(ReferencingEnded, 20000);
                dialog->done(QDialog::Rejected);
            }
        });
        QTest::mouseClick(Button("SbtnMachRef"), Qt::LeftButton);
        ASSERT_TRUE(sent) << "the dialog went to the background";
        ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
        ASSERT_TRUE(Supervisor().Holds(MachineJob::Referencing)) << "the referencing goes on";
    }

    // The axis letter completes the label's object name, "X" giving LabMCSX, so a label of that
    // name must exist.
    std::string McsText(const char* axis) const
    {
        return main_->findChild<QLabel*>(QString("LabMCS") + axis)->text().toStdString();
    }

    // The blink alternates between two fills and a check may fall in either half, so both count.
    // The timer must run as well, so that a colour left standing is not taken for blinking.
    bool RefBlinks() const
    {
        const uint32_t fill = Indicator("RecRefStatus")->Fill();
        return Timer("BlinkTimer")->isActive() && (fill == color::kBlinkDark || fill == color::kBlinkBright);
    }
};

// One way for the search to end: `switchesThere` sets up the unit, `refStatus` is the byte
// expected afterwards, 2 for referenced and 0 for a failure.
struct BackgroundEnd {
    const char* name;
    bool switchesThere;
    uint8_t refStatus;
};

// googletest finds this overload by the argument's type and prints the case's name in a failure
// instead of the struct's bytes.
void PrintTo(const BackgroundEnd& c, std::ostream* os)
{
    *os << c.name;
}

class MainWindowReferencingEndTest : public MainWindowReferencingTest,
                                     public ::testing::WithParamInterface<BackgroundEnd> {};

TEST_P(MainWindowReferencingEndTest, RefIndicatorShowsHowTheBackgroundReferencingEnded)
{
    const BackgroundEnd& c = GetParam();
    StartStation([&](sim::UnitOptions& o) {
        if (!c.switchesThere) {
            // Beyond every search: the Z search ends without its switch.
            o.switchBeyondTravel = 500.0;
            o.hardStopBeyondTravel = 600.0;
        }
    });
    ReferenceInBackground();
    ASSERT_TRUE(QTest::qWaitFor(ReferencingEnded, 30000));
    EXPECT_EQ(RStatus.RefStatus, c.refStatus);
    auto* ref = Indicator("RecRefStatus");
    if (c.refStatus == 2) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ref->Fill() == color::kGoodFill; }, 2000))
            << "fill " << std::hex << ref->Fill();
        EXPECT_EQ(ref->Stroke(), color::kGoodStroke);
    } else {
        EXPECT_TRUE(QTest::qWaitFor([&] { return RefBlinks(); }, 2000)) << "fill " << std::hex << ref->Fill();
    }
    Screenshot(c.switchesThere ? "main_window_background_ref_done" : "main_window_background_ref_failed");
}

INSTANTIATE_TEST_SUITE_P(Outcome, MainWindowReferencingEndTest,
                         ::testing::Values(BackgroundEnd{"Success", true, 2}, BackgroundEnd{"SwitchMissing", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowReferencingTest, PositionLinesFollowTheSearchInTheBackground)
{
    StartStation();
    ReferenceInBackground();
    ASSERT_TRUE(QTest::qWaitFor([] { return RefAxisStatus[0] == kRefSearching; }, 30000));
    const std::string before = McsText("X");
    // Changed while X is still searching, not only once it has found its switch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return RefAxisStatus[0] != kRefSearching || McsText("X") != before; }, 30000));
    // The wait above also ends when X stops searching, so these two checks tell the outcomes
    // apart: a switch found before the text changed fails here.
    EXPECT_EQ(RefAxisStatus[0], kRefSearching);
    EXPECT_NE(McsText("X"), before);
    QTest::qWaitFor(ReferencingEnded, 30000);
}

TEST_F(MainWindowReferencingTest, ExitStopsABackgroundReferencingAndShowsIt)
{
    StartStation();
    ReferenceInBackground();
    QString state;
    bool stopShown = false;
    // As in ReferenceInBackground, the watcher is queued first, because the press on the exit
    // button does not return until the dialog it brings up has closed.
    QTimer::singleShot(0, main_.get(), [&] {
        ui::ReferencingDialog* dialog = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return (dialog = qobject_cast<ui::ReferencingDialog*>(QApplication::activeModalWidget())) !=
                           nullptr;
                },
                5000))
            return;
        stopShown = QTest::qWaitFor(
            [&] { return ReferencingEnded() && dialog->Model().View().State == "- zastaveno uživatelem -"; }, 20000);
        QTest::qWait(50);
        SaveScreenshot(dialog, "referencing_dialog_ended_by_exit");
        QPushButton* ok = FindButton(dialog, "OK");
        if (ok && ok->isEnabled())
            QTest::mouseClick(ok, Qt::LeftButton);
    });
    QTest::mouseClick(Button("SbtnExit"), Qt::LeftButton);
    EXPECT_TRUE(stopShown) << "the referencing dialog shows the stop";
    // The watcher may have given up early, so the end is awaited again before the unit's commands
    // and the status byte are read.
    EXPECT_TRUE(QTest::qWaitFor(ReferencingEnded, 20000));
    const auto executed = ExecutedCommands(*unit_);
    EXPECT_NE(std::find(executed.begin(), executed.end(), "0H"), executed.end()) << "the unit was halted";
    EXPECT_EQ(RStatus.RefStatus, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return RefBlinks(); }, 2000)) << "the Ref indicator shows not referenced";
    EXPECT_TRUE(main_->isVisible()) << "only the referencing ended";
    // An exit that goes through logs this line, so its absence shows that the press ended the
    // referencing and not the program.
    EXPECT_TRUE(LogLines("Sys:End Mivora").empty());
    Screenshot("main_window_background_ref_ended_by_exit");
}

}  // namespace
}  // namespace mivora::test
