// The machine's state in the main window against the simulated unit: the state strip, the
// actions each state allows (a refused one says why and sends nothing to the unit), the
// tool change's answers held while a measurement runs, and the alarm with its
// acknowledgement. The states are entered by holding the machine as its jobs do, so that
// nothing moves.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/operator_requests.h"
#include "machine/job_journal.h"
#include "machine/machine_supervisor.h"
#include "machine/safe_stop.h"
#include "main_window_fixture.h"
#include "ui/machine_state_bar.h"
#include "ui/main_window.h"

namespace mivora::test {
namespace {

// The main window's actions that start machine work, in the order of the menu.
const char* const kActions[] = {"SbtnConnect", "SbtnMachRef", "SbtnRefPoint", "SbtnRun", "SbtnResume", "SbtnCfg"};
constexpr int kActionCount = 6;

// The machine held as a job holds it: the program's cycle with its stage and a measurement
// inside it, or a job of its own. Given back in the reverse order.
struct MachineHeld {
    MachineLease job;
    std::unique_ptr<CycleStage> stage;
    MachineLease measurement;

    void Release()
    {
        measurement.Release();
        stage.reset();
        job.Release();
    }
};

struct StateCase {
    const char* name;
    MachineJob job;      // the job that holds the machine
    MachineState stage;  // a stage of the cycle (Idle: none)
    bool measuring;      // a measurement inside the cycle's stage
    bool alarm;
    MachineState expected;
    bool enabled[kActionCount];  // connect, referencing, origin, run, resume, settings
};

constexpr MachineJob kNone = MachineJob::None;
constexpr MachineState kNoStage = MachineState::Idle;
// Connected: "Připojit" is done with; a job or an alarm locks every action that moves the
// machine, and a job the settings too.
const StateCase kCases[] = {
    {"Idle", kNone, kNoStage, false, false, MachineState::Idle, {false, true, true, true, true, true}},
    {"Referencing", MachineJob::Referencing, kNoStage, false, false, MachineState::Referencing, {}},
    {"Jog", MachineJob::Jog, kNoStage, false, false, MachineState::Jog, {}},
    {"Measuring", MachineJob::Measurement, kNoStage, false, false, MachineState::Measuring, {}},
    {"Spindle", MachineJob::Spindle, kNoStage, false, false, MachineState::Spindle, {}},
    {"Cycle", MachineJob::Cycle, kNoStage, false, false, MachineState::Cycle, {}},
    {"Held", MachineJob::Cycle, MachineState::Held, false, false, MachineState::Held, {}},
    {"ToolChange", MachineJob::Cycle, MachineState::ToolChange, false, false, MachineState::ToolChange, {}},
    {"MeasuringInToolChange", MachineJob::Cycle, MachineState::ToolChange, true, false, MachineState::Measuring, {}},
    {"Alarm", kNone, kNoStage, false, true, MachineState::Alarm, {false, false, false, false, false, true}},
};

class MainWindowStateTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        held_.Release();
        MainWindowTest::TearDown();
    }

    // Connected by the operator's "Připojit", without a referencing at start, and with a
    // job's journal waiting, so that every action has what it needs but the machine.
    void StartDisconnected()
    {
        ServeUnit();
        Start([] {
            AutoConnect = false;
            RGlob.OnStartRefer = false;
        });
        JobState journal;
        journal.Program = WriteProgram("job.nc", "G0 X10\n");
        ASSERT_TRUE(WriteJournal(JournalPath(dir_), journal));
        main_->MainPanelSwith(LinkReady);
    }

    // The window's timers draw the state; the input polling (which talks to the unit)
    // is stopped, so that the unit's log holds only what an action sent.
    void Tick()
    {
        Timer("IntTimer")->stop();
        main_->PosTimerTimer();
    }

    ui::MachineStateBar* Bar() const { return main_->findChild<ui::MachineStateBar*>("PanelMachineState"); }

    // Presses `button`; a dialog it opens is closed at once. True when one opened.
    bool PressClosingDialog(QPushButton* button)
    {
        bool opened = false;
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->done(QDialog::Rejected);
            }
        });
        closer.start();
        button->click();  // returns when the dialog it opened has closed
        return opened;
    }

    MachineHeld held_;
};

// Every state × every action: enabled where the state allows it; a disabled action pressed
// all the same (a press before the window's next tick) is refused with the supervisor's
// reason and sends nothing to the unit. The Stop is never disabled.
TEST_F(MainWindowStateTest, EachStateAllowsItsActionsAndARefusalSaysWhyAndSendsNothing)
{
    StartDisconnected();
    Tick();
    EXPECT_EQ(Bar()->State(), MachineState::Disconnected);
    EXPECT_EQ(Bar()->Text(), "Stroj: Odpojeno");
    for (int a = 0; a < kActionCount; ++a)
        EXPECT_EQ(Button(kActions[a])->isEnabled(), a == 0 || a == kActionCount - 1) << kActions[a];
    QTest::mouseClick(Button("SbtnConnect"), Qt::LeftButton);
    ASSERT_TRUE(LinkReady);

    for (const StateCase& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.job != kNone)
            held_.job = Supervisor().Acquire(c.job);
        if (c.stage != kNoStage)
            held_.stage = std::make_unique<CycleStage>(c.stage, "test");
        if (c.measuring)
            held_.measurement = Supervisor().Acquire(MachineJob::Measurement);
        if (c.alarm)
            Supervisor().RaiseAlarm("stroj se nepodařilo zastavit");
        Tick();
        ASSERT_EQ(Supervisor().State(), c.expected);
        EXPECT_EQ(Bar()->State(), c.expected);
        EXPECT_TRUE(Bar()->Text().contains(MachineStateText(c.expected))) << Bar()->Text().toStdString();
        // The tool change's answers wait for a measurement.
        EXPECT_EQ(Button("SbtnCont")->isEnabled(), c.expected != MachineState::Measuring);
        EXPECT_EQ(Button("SbtnEnd")->isEnabled(), c.expected != MachineState::Measuring);
        EXPECT_TRUE(Button("SbtnCycleStop")->isEnabled());

        std::string why;
        Supervisor().MayAcquire(MachineJob::Jog, &why);
        for (int a = 0; a < kActionCount; ++a) {
            SCOPED_TRACE(kActions[a]);
            QPushButton* button = Button(kActions[a]);
            EXPECT_EQ(button->isEnabled(), c.enabled[a]);
            if (button->isEnabled() || a == 0)
                continue;  // "Připojit" is for a unit that is not connected
            const auto sent = ExecutedCommands(*unit_);
            const size_t shown = presenter_->Messages().size();
            button->setEnabled(true);
            EXPECT_FALSE(PressClosingDialog(button)) << "a refused action opened its dialog";
            EXPECT_EQ(ExecutedCommands(*unit_), sent);
            ASSERT_EQ(presenter_->Messages().size(), shown + 1) << "refused without a word";
            EXPECT_EQ(presenter_->Messages().back().Text, why);
            Tick();
            EXPECT_FALSE(button->isEnabled());
        }
        if (c.expected == MachineState::Idle) {
            // Allowed: each opens its dialog (closed at once) or asks.
            EXPECT_TRUE(PressClosingDialog(Button("SbtnRefPoint")));
            EXPECT_TRUE(PressClosingDialog(Button("SbtnCfg")));
            presenter_->Script({kMsgCancel});
            const size_t shown = presenter_->Messages().size();
            Button("SbtnResume")->click();
            ASSERT_EQ(presenter_->Messages().size(), shown + 1);
            EXPECT_NE(presenter_->Messages().back().Text.find("Navázat na přerušenou práci?"), std::string::npos);
            // The referencing starts as its dialog opens; it goes on behind the closed dialog
            // until stopped.
            EXPECT_TRUE(PressClosingDialog(Button("SbtnMachRef")));
            PostStop();
            ASSERT_TRUE(QTest::qWaitFor([] { return !Supervisor().Busy(); }, 10000));
            WithdrawStop();
        }
        held_.Release();
        if (c.alarm)
            Supervisor().AcknowledgeAlarm(true);
        ASSERT_EQ(Supervisor().State(), MachineState::Idle);
    }
}

// The tool change's panel: its answers wait while the measurement it asked for runs (a
// press then is no answer), and come back when it ends.
TEST_F(MainWindowStateTest, ToolChangeAnswersWaitForTheMeasurement)
{
    StartDisconnected();
    QTest::mouseClick(Button("SbtnConnect"), Qt::LeftButton);
    ASSERT_TRUE(LinkReady);
    held_.job = Supervisor().Acquire(MachineJob::Cycle);
    main_->CycleStart(100);
    held_.stage = std::make_unique<CycleStage>(MachineState::ToolChange, "test");
    main_->VymenaMidStart("T2");
    Tick();
    ASSERT_TRUE(Shown("PanelIntr"));
    EXPECT_TRUE(Button("SbtnCont")->isEnabled());

    held_.measurement = Supervisor().Acquire(MachineJob::Measurement);
    ASSERT_TRUE(held_.measurement);
    // Pressed before the panel saw the measurement: not taken as the answer.
    IntrDecision = 0;
    QTest::mouseClick(Button("SbtnCont"), Qt::LeftButton);
    EXPECT_EQ(IntrDecision, 0);
    Tick();
    EXPECT_TRUE(Bar()->Text().contains(MachineStateText(MachineState::Measuring)));
    for (const char* name : {"SbtnCont", "SbtnEnd", "SbtnPevSenz"})
        EXPECT_FALSE(Button(name)->isEnabled()) << name;
    EXPECT_TRUE(Button("SbtnCycleStop")->isEnabled());

    held_.measurement.Release();
    Tick();
    EXPECT_TRUE(Button("SbtnCont")->isEnabled());
    EXPECT_TRUE(Button("SbtnEnd")->isEnabled());
    held_.Release();
    main_->CycleEnd();
}

// An alarm fills the strip in red with its reason and the emergency stop; its
// acknowledgement clears it only when a fresh read shows the unit standing.
TEST_F(MainWindowStateTest, AlarmIsShownAndClearedOnlyAfterAStandstillRead)
{
    StartDisconnected();
    QTest::mouseClick(Button("SbtnConnect"), Qt::LeftButton);
    ASSERT_TRUE(LinkReady);
    Supervisor().RaiseAlarm("jednotka KPX neodpovídá");
    Tick();
    const QString text = Bar()->Text();
    EXPECT_TRUE(text.startsWith(MachineStateText(MachineState::Alarm))) << text.toStdString();
    EXPECT_TRUE(text.contains("jednotka KPX neodpovídá"));
    EXPECT_TRUE(text.contains(QString(kMayStillMoveText).replace("\r\n", "\n")));
    EXPECT_TRUE(Button("SbtnAlarmAck")->isVisible());
    EXPECT_FALSE(Button("SbtnRun")->isEnabled());
    Screenshot("main_window_alarm");

    // The unit does not answer: nothing shows it stands, the alarm stays and the operator hears it.
    sim::FaultOptions silent;
    silent.silent = true;
    unit_->SetFaults(silent);
    QTest::mouseClick(Button("SbtnAlarmAck"), Qt::LeftButton);
    EXPECT_EQ(Supervisor().State(), MachineState::Alarm);
    ASSERT_FALSE(presenter_->Messages().empty());
    EXPECT_EQ(presenter_->Messages().back().Text.rfind("Porucha trvá", 0), 0u) << presenter_->Messages().back().Text;
    Tick();
    EXPECT_EQ(Bar()->State(), MachineState::Alarm);
    EXPECT_TRUE(Button("SbtnAlarmAck")->isVisible());

    // It answers again: the acknowledgement reads it standing and the machine is free.
    unit_->SetFaults({});
    unit_->ClearLog();
    QTest::mouseClick(Button("SbtnAlarmAck"), Qt::LeftButton);
    EXPECT_FALSE(ExecutedCommands(*unit_).empty()) << "cleared without reading the unit";
    EXPECT_EQ(Supervisor().State(), MachineState::Idle);
    Tick();
    EXPECT_EQ(Bar()->Text(), "Stroj: Připraveno");
    EXPECT_FALSE(Button("SbtnAlarmAck")->isVisible());
    EXPECT_TRUE(Button("SbtnRun")->isEnabled());
    Screenshot("main_window_idle");
}

}  // namespace
}  // namespace mivora::test
