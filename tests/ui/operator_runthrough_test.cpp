// An operator's whole job at the station, through the real widgets against the simulated
// unit: connect, reference, jog, set the origin, load a two-tool program, run it, stop it
// from the machine, continue, change the tool with the fixed sensor and end where the
// program ends. And the other way out of an interruption: "Ukončit" parks and ends, and
// "Navázat" takes the ended job up again.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "core/machine_state.h"
#include "dialog_test_support.h"
#include "gui_test_util.h"
#include "machine/cycle_control.h"
#include "machine/job_journal.h"
#include "machine/machine_supervisor.h"
#include "machine/measurement_state.h"
#include "machine/resume_plan.h"
#include "machine/setup_dialog_model.h"
#include "main_window_fixture.h"
#include "nc/program_store.h"
#include "support/tool_change_settings.h"
#include "ui/dialogs/num_keypad.h"
#include "ui/machine/jog_dialog.h"
#include "ui/machine/referencing_dialog.h"
#include "ui/machine/sensor_dialog.h"
#include "ui/main_window.h"

namespace mivora::test {
namespace {

constexpr int kStopInput = 7;
constexpr double kSensorTopZ = -27.0;

class OperatorRunThrough : public MainWindowTest {
protected:
    // The unit connected at start-up, the Stop button on an input, the fixed sensor measured
    // by hand at each tool change, a tool-change place and a parking place.
    void StartStation()
    {
        ServeUnit([](sim::UnitOptions& o) {
            o.start = {60.0, 60.0, -5.0};
            o.sensorSurfaceZ = kSensorTopZ;
        });
        Start([] {
            RGlob.InputStop = true;
            RGlob.InStopNum = kStopInput;
            IntrEnable = 1 << kStopInput;
            IntrPolarita = 0;
            RGlob.OnIntrUp = false;
            RGlob.OnStartRefer = false;
            RGlob.Vymena.ParkAfterCyyle = false;
            RGlob.Vymena.UsePark = {true, true, true};
            RGlob.Vymena.Parkovani = {180.0f, 150.0f, 0.0f};
            UseFixedSensorAndToolPlaces(false);
            Vreteno.StartDwell = 0.05;
            Vreteno.StopDwell = 0.02;
            Chlazeni.StartDwell = Ofuk.StartDwell = Laser.StartDwell = 0.02;
        });
        ASSERT_TRUE(LinkReady);
    }

    // Clicks `button`, which opens a modal dialog; `whileOpen` runs inside it. A failed
    // step leaves the dialog closed behind it rather than the test waiting forever.
    template <typename Dialog>
    void OpenModal(QPushButton* button, const std::function<void(Dialog&)>& whileOpen)
    {
        // The window enables a button once its state allows it, at its next timer tick.
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 5000)) << "the button is enabled";
        bool ran = false;
        QTimer::singleShot(0, main_.get(), [&] {
            Dialog* dialog = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return (dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) != nullptr; }, 10000))
                << "the dialog shows";
            ran = true;
            whileOpen(*dialog);
            if (dialog->isVisible())
                dialog->done(QDialog::Rejected);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(ran);
    }

    bool WaitShown(const char* name, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return Shown(name); }, ms);
    }

    QString LabelText(const char* name) const { return main_->findChild<QLabel*>(name)->text(); }

    // The loaded program through the file dialog and the load dialog.
    void LoadThroughFileDialog(const std::string& file)
    {
        QTimer::singleShot(0, main_.get(), [file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(QString::fromStdString(file));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTest::mouseClick(Button("SbtnFile"), Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([] { return RStatus.DataStatus == 2 && !QApplication::activeModalWidget(); }, 20000));
    }

    // The tool-change panel: the operator puts in a tool of `length`, measures it on the
    // fixed sensor and goes on.
    void ChangeToolMeasured(double length, const char* shot = nullptr)
    {
        ASSERT_TRUE(WaitShown("PanelIntr"));
        ASSERT_EQ(LabelText("LbCause"), "Výměna");
        if (shot)
            Screenshot(shot);
        unit_->SetToolLength(length);
        QTest::mouseClick(Button("SbtnPevSenz"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return Supervisor().State() == MachineState::Measuring; }, 20000))
            << "the measurement starts";
        auto* sensor = main_->findChild<ui::SensorDialog*>();
        ASSERT_NE(sensor, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sensor->Model().Running(); }, 20000));
        EXPECT_TRUE(SenzorMereniOk);
        if (sensor->isVisible()) {
            if (shot)
                SaveScreenshot(sensor, "sensor_dialog_tool_change");
            QTest::mouseClick(FindButton(sensor, "OK"), Qt::LeftButton);
        }
        // The panel again, now to go on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Shown("PanelIntr") && Button("SbtnCont")->isEnabled(); }, 20000));
        QTest::qWait(50);
        QTest::mouseClick(Button("SbtnCont"), Qt::LeftButton);
    }

    // Referenced, a one-tool cut loaded and run, stopped from the machine mid-cut and ended
    // with "Ukončit": the machine parks and the job's journal stays.
    void RunCutAndEndItMidway()
    {
        StartStation();
        OpenModal<ui::ReferencingDialog>(Button("SbtnMachRef"), [&](ui::ReferencingDialog& dialog) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return RStatus.RefStatus == 2 && !dialog.Model().Running(); }, 30000));
            if (dialog.isVisible())
                QTest::mouseClick(FindButton(&dialog, "OK"), Qt::LeftButton);
        });
        RGlob.RefBodGlob = {20.0f, 20.0f, -20.0f};
        cutFile_ = WriteProgram("cut.nc", "T1\nG0 X0 Y0 Z2\nF2\nG1 Z-1\nG1 X120\nG0 Z2\n");
        LoadThroughFileDialog(cutFile_);
        RGlob.PevnySens.Use = false;  // the tool is in already: the change only asks
        QTest::mouseClick(Button("SbtnRun"), Qt::LeftButton);
        ASSERT_TRUE(WaitShown("PanelIntr"));
        QTest::mouseClick(Button("SbtnCont"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return unit_->Position()[0] > 40.0; }, 20000));
        unit_->Press(kStopInput);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Shown("PanelIntr") && LabelText("LbCause") == "Přerušení"; }, 20000));
        unit_->Release(kStopInput);
        QTest::mouseClick(Button("SbtnEnd"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !CycleThreadRunning() && Shown("PanelMenu"); }, 30000));
        WaitCycleEnd();
    }

    // Each axis of the simulator's true position within one step of `expected`.
    void ExpectTrueAt(const Osy& expected, double toolLength)
    {
        const sim::Axes p = unit_->Position();
        EXPECT_NEAR(p[0], expected.x, 1.0 / KrNaMm.x + 1e-4);
        EXPECT_NEAR(p[1], expected.y, 1.0 / KrNaMm.y + 1e-4);
        EXPECT_NEAR(p[2] - toolLength, expected.z, 1.0 / KrNaMm.z + 1e-4);
    }

    std::string cutFile_;
};

TEST_F(OperatorRunThrough, ReferenceJogOriginLoadRunStopContinueChangeToolAndEnd)
{
    StartStation();

    // Referencing from the menu: the three rows turn green (the dialog stays to be looked at).
    RGlob.AutoClose = false;
    OpenModal<ui::ReferencingDialog>(Button("SbtnMachRef"), [&](ui::ReferencingDialog& dialog) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const RefDialogView& v = dialog.Model().View();
                return v.Axis[0].Colour == kArgbGreen && v.Axis[1].Colour == kArgbGreen &&
                       v.Axis[2].Colour == kArgbGreen;
            },
            30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Model().Running(); }, 20000));
        if (dialog.isVisible()) {
            SaveScreenshot(&dialog, "runthrough_referencing");
            QTest::mouseClick(FindButton(&dialog, "OK"), Qt::LeftButton);
        }
    });
    RGlob.AutoClose = true;
    ASSERT_EQ(RStatus.RefStatus, 2);
    EXPECT_TRUE(Timer("IntTimer")->isActive());

    // "Počátek": a held move that stops on release, 10 mm steps, then the origin here.
    Osy origin{};
    OpenModal<ui::JogDialog>(Button("SbtnRefPoint"), [&](ui::JogDialog& dialog) {
        const auto idle = [&] { return !dialog.Model().Jogging() && !Supervisor().Moving(); };
        QTest::mouseClick(FindButton(&dialog, "Plynule"), Qt::LeftButton);
        QSlider* feed = dialog.findChildren<QSlider*>().front();
        feed->setValue(feed->maximum() / 2);  // a release under a slow build still comes well before the end
        QPushButton* minusX = dialog.DirectionButton(JogDir::XMinus);
        QTest::mousePress(minusX, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return unit_->Position()[0] < 100.0; }, 20000));
        QTest::mouseRelease(minusX, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(idle, 20000));
        const double xStopped = unit_->Position()[0];
        QTest::qWait(60);
        EXPECT_EQ(unit_->Position()[0], xStopped) << "released: the axis stands";
        EXPECT_GT(xStopped, 20.0);

        QTest::mouseClick(FindButton(&dialog, "10"), Qt::LeftButton);
        for (const JogDir dir : {JogDir::YMinus, JogDir::ZMinus}) {
            const sim::Axes before = unit_->Position();
            QTest::mouseClick(dialog.DirectionButton(dir), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor(idle, 20000));
            const int axis = dir == JogDir::YMinus ? 1 : 2;
            EXPECT_NEAR(unit_->Position()[axis], before[axis] - 10.0, 0.01);
        }

        for (const Qt::Key axis : {Qt::Key_X, Qt::Key_Y, Qt::Key_Z})
            QTest::keyClick(&dialog, axis, Qt::ShiftModifier);
        SaveScreenshot(&dialog, "runthrough_jog");
        QTest::mouseClick(FindButton(&dialog, "OK"), Qt::LeftButton);
    });
    origin = RGlob.RefBodGlob;
    const sim::Axes here = unit_->Position();
    EXPECT_NEAR(origin.x, here[0], 0.01);
    EXPECT_NEAR(origin.y, here[1], 0.01);
    EXPECT_NEAR(origin.z, here[2], 0.01);
    EXPECT_EQ(LabelText("LabWCSX"), "X   0.000");

    // A two-tool program with a dwell, loaded as the operator loads it.
    LoadThroughFileDialog(WriteProgram("dva.nc",
                                       "(Dva nastroje)\nT1 (Freza 3 mm)\nM6\nS10000 M3\nG0 X10 Y10 Z2\nF2\nG1 Z-1\n"
                                       "G4 X0.3\nG1 X100 Y10 Z-1\nG0 Z2\nT2 (Freza 6 mm)\nM6\nS10000 M3\n"
                                       "G0 X20 Y20 Z2\nG1 Z-1\nG1 X30 Y20\nG0 Z5\nM5\n"));
    EXPECT_EQ(Indicator("RecDataStatus")->toolTip().section('/', -1), "dva.nc");
    Screenshot("runthrough_loaded");

    // Run: the first tool is put in and measured on the fixed sensor.
    QTest::mouseClick(Button("SbtnRun"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return Supervisor().CycleActive(); }, 5000))
        << ::testing::PrintToString(LogLines("Err")) << ::testing::PrintToString(LogLines("Usr"));
    ChangeToolMeasured(0.0, "runthrough_tool_change");

    // The dwell's countdown shows and goes.
    ASSERT_TRUE(WaitShown("RecProdleva"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Shown("RecProdleva"); }, 20000));

    // Mid-cut, the machine's Stop button; the interruption panel takes over from the cycle panel.
    // In the cut: below the origin's Z and on its way along X.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const sim::Axes p = unit_->Position();
            return p[2] < origin.z - 0.5 && p[0] > origin.x + 40.0;
        },
        20000));
    Screenshot("runthrough_cycle");
    unit_->Press(kStopInput);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown("PanelIntr") && !Shown("PanelCycle"); }, 20000));
    unit_->Release(kStopInput);
    EXPECT_EQ(LabelText("LbCause"), "Přerušení");
    EXPECT_LT(unit_->Position()[0], origin.x + 99.0) << "stopped mid-cut";
    Screenshot("runthrough_interruption");
    QTest::mouseClick(Button("SbtnCont"), Qt::LeftButton);
    ASSERT_TRUE(WaitShown("PanelCycle"));

    // The second tool, 2.5 mm longer, measured at its change.
    ChangeToolMeasured(2.5);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !CycleThreadRunning() && Shown("PanelMenu"); }, 30000));
    WaitCycleEnd();
    EXPECT_FALSE(Shown("PanelCycle"));
    EXPECT_FALSE(Shown("PanelIntr"));
    ExpectTrueAt({origin.x + 30.0f, origin.y + 20.0f, origin.z + 5.0f}, 2.5);
}

TEST_F(OperatorRunThrough, EndFromAnInterruptionParksAndEnds)
{
    RunCutAndEndItMidway();
    ExpectTrueAt({180.0f, 150.0f, 0.0f}, 0.0);
    EXPECT_EQ(LogLines("Usr:End").size(), 1u);
}

// The ended job is offered from the menu: the operator answers yes, the load dialog loads
// the job's program again, the operator begins two records before the stop, puts the tool
// in and the program runs to its end.
TEST_F(OperatorRunThrough, NavazatResumesTheEndedJobToTheProgramsEnd)
{
    RunCutAndEndItMidway();
    JobState journal;
    ASSERT_EQ(ReadJournal(JournalPath(dir_), journal), JournalRead::Ok);
    EXPECT_EQ(journal.Program, cutFile_);
    ASSERT_TRUE(Button("SbtnResume")->isEnabled());
    const size_t messagesBefore = presenter_->Messages().size();

    QPointer<QTimer> keypad = WhenModal<ui::TAndKeyPadDialog>([](ui::TAndKeyPadDialog& pad) {
        QTest::keyClicks(&pad, "2");
        QTest::keyClick(&pad, Qt::Key_Return);
    });
    QTest::mouseClick(Button("SbtnResume"), Qt::LeftButton);
    delete keypad;  // withdrawn if no keypad came
    const std::vector<MsgRequest> messages = presenter_->Messages();
    ASSERT_GE(messages.size(), messagesBefore + 1);
    EXPECT_EQ(messages[messagesBefore].Type, TMsgType::mtSeriousQuestion);
    EXPECT_TRUE(messages[messagesBefore].Text.ends_with("Navázat na přerušenou práci?"))
        << messages[messagesBefore].Text;
    EXPECT_EQ(LogLines("Sys:GcodeFile Load End").size(), 2u) << "the load dialog loaded the job's program again";
    const auto loaded = LoadedProgram();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->FileName, cutFile_);
    const std::size_t from = ResumeRecord(loaded->GcodeData, journal.RecordDone, 2);
    EXPECT_EQ(LogLines("Usr:Resume"),
              std::vector<std::string>{"Usr:Resume " + cutFile_ + " at record " + std::to_string(from + 1)});

    // The job's tool is put in again, then the cut goes on to the program's end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown("PanelIntr") && LabelText("LbCause") == "Výměna"; }, 20000));
    QTest::mouseClick(Button("SbtnCont"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !CycleThreadRunning() && Shown("PanelMenu"); }, 30000));
    WaitCycleEnd();
    ExpectTrueAt({20.0f + 120.0f, 20.0f, -20.0f + 2.0f}, 0.0);
    EXPECT_EQ(ReadJournal(JournalPath(dir_), journal), JournalRead::Missing) << "the finished job closed its journal";
    EXPECT_FALSE(Button("SbtnResume")->isEnabled());
}

}  // namespace
}  // namespace mivora::test
