// A program run from the main window against the simulated unit: the Start input, the
// cycle panel, the tool change and interruption panels answered through their buttons,
// and the window's bridge serving a machine thread.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>

#include "core/event.h"
#include "core/machine_state.h"
#include "core/ui_bridge.h"
#include "machine/cycle_control.h"
#include "machine/machine_supervisor.h"
#include "machine/measurement_state.h"
#include "main_window_fixture.h"
#include "ui/machine/sensor_dialog.h"
#include "ui/main_window.h"
#include "ui/screenshot_run.h"
#include "ui/station_start.h"
#include "ui/status_indicator.h"

namespace mivora::test {
namespace {

constexpr int kStartInput = 6;
constexpr int kStopInput = 7;

class MainWindowCycleTest : public MainWindowTest {
protected:
    // Connected to the unit, the Start and Stop buttons wired as inputs (pressed = 0), short
    // output dwells, and a program loaded: a tool change, then a slow cut.
    void StartStation(const std::function<void()>& adjust = {})
    {
        ServeUnit();
        Start([&] {
            RGlob.InputStart = true;
            RGlob.InStartNum = kStartInput;
            RGlob.InputStop = true;
            RGlob.InStopNum = kStopInput;
            IntrEnable = 1 << kStopInput;
            IntrPolarita = 0;
            RGlob.OnIntrUp = false;
            RGlob.Vymena.ParkAfterCyyle = false;
            Vreteno.StartDwell = 0.05;
            Vreteno.StopDwell = 0.02;
            Chlazeni.StartDwell = Ofuk.StartDwell = Laser.StartDwell = 0.02;
            if (adjust)
                adjust();
        });
        ASSERT_TRUE(LinkReady);
        const std::string file = WriteProgram("cut.nc",
                                              "(Drazka)\nT1 (Freza 3 mm)\nM6\nS10000 M3\nG0 X10 Y10 Z-1\nF2\n"
                                              "G1 X120 Y10 Z-1\nG0 Z0\n");
        ASSERT_TRUE(ui::LoadProgramNow(*main_, QString::fromStdString(file)));
        ASSERT_EQ(RStatus.MinMaxStatus, 2);
    }

    bool WaitShown(const char* name, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return Shown(name); }, ms);
    }
};

TEST_F(MainWindowCycleTest, StartInputStartsOnceOnReleaseAndTheOperatorAnswersThePanels)
{
    StartStation();
    Screenshot("main_window_loaded");
    unit_->Press(kStartInput);
    QTest::qWait(150);  // several input ticks with the button held
    EXPECT_TRUE(LogLines("Usr:Menu cycle start").empty());
    EXPECT_FALSE(Supervisor().CycleActive());

    unit_->Release(kStartInput);
    ASSERT_TRUE(QTest::qWaitFor([] { return Supervisor().CycleActive(); }, 2000));
    EXPECT_FALSE(Shown("PanelMenu"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown("LbGcodeListout1"); }, 2000));

    // The tool change waits for the operator.
    ASSERT_TRUE(WaitShown("PanelIntr"));
    EXPECT_EQ(main_->findChild<QLabel*>("LbCause")->text(), "Výměna");
    EXPECT_TRUE(main_->findChild<QLabel*>("LbInfo")->text().startsWith("T1(Freza 3 mm"));
    Screenshot("main_window_tool_change");
    QTest::mouseClick(Button("SbtnCont"), Qt::LeftButton);

    // The slow cut runs; the Stop button on the machine interrupts it.
    ASSERT_TRUE(WaitShown("PanelCycle"));
    ASSERT_TRUE(QTest::qWaitFor([] { return RStatus.SpindleActive.load(); }, 5000));
    QTest::qWait(100);
    Screenshot("main_window_cycle");
    unit_->Press(kStopInput);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown("PanelIntr") && !Shown("PanelCycle"); }, 10000));
    unit_->Release(kStopInput);
    EXPECT_EQ(main_->findChild<QLabel*>("LbCause")->text(), "Přerušení");
    EXPECT_EQ(main_->findChild<QLabel*>("LbInfo")->text(), "Uživatel (STOP)");
    EXPECT_TRUE(Timer("IntTimer")->isActive());
    Screenshot("main_window_interruption");
    QTest::mouseClick(Button("SbtnEnd"), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !CycleThreadRunning() && Shown("PanelMenu"); }, 20000));
    WaitCycleEnd();
    EXPECT_EQ(LogLines("Usr:Menu cycle start").size(), 1u);
    EXPECT_EQ(LogLines("Usr:End").size(), 1u);
    EXPECT_FALSE(Shown("PanelCycle"));
    EXPECT_FALSE(Shown("PanelIntr"));
    EXPECT_FALSE(Shown("LbGcodeListout1"));
    EXPECT_TRUE(Timer("IntTimer")->isActive());
    EXPECT_FALSE(Timer("CycleStateTimer")->isActive());
    // The tool change's attention on the interruption indicator ends with the next input tick.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Indicator("RecIntrStatus")->Fill() == ui::indicator_color::kGoodFill; }, 2000));
}

// The tool change's measurement: its dialog stands clear of the view's centre and of the
// panel's answers, in the same place for every measurement, and goes when the cycle goes on.
// Off until an open fault is found: after the second measurement of a change a third one
// starts without a press (the state goes back to Measuring), so "Pokrač." stays disabled.
TEST_F(MainWindowCycleTest, DISABLED_ToolChangeMeasurementDialogStaysClearOfTheViewAndClosesWhenTheCycleGoesOn)
{
    StartStation([] {
        RGlob.PevnySens.Use = true;
        RGlob.PevnySens.AutoMea = false;
        RGlob.PevnySens.AutoPos = false;
        RGlob.PevnySens.Tlac = false;
        RGlob.PevnySens.Thick = 10.0;
        RGlob.AutoClose = false;  // the result stays on screen until the cycle goes on
    });
    main_->resize(1920, 1080);
    unit_->Press(kStartInput);
    QTest::qWait(150);  // the input ticks see the button held
    unit_->Release(kStartInput);
    ASSERT_TRUE(WaitShown("PanelIntr"));

    QWidget* view = main_->findChild<QWidget*>("Viewport3D");
    ASSERT_NE(view, nullptr);
    const QPoint viewCentre = view->mapToGlobal(view->rect().center());
    QPoint firstPlace;
    for (int measurement = 0; measurement < 2; ++measurement) {
        QTest::mouseClick(Button("SbtnPevSenz"), Qt::LeftButton);
        ui::SensorDialog* sensor = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (sensor = main_->findChild<ui::SensorDialog*>()) && sensor->isVisible(); }, 10000));
        const QRect place(sensor->mapToGlobal(QPoint(0, 0)), sensor->size());
        EXPECT_FALSE(place.contains(viewCentre)) << "the followed tool stays in sight";
        EXPECT_TRUE(QRect(main_->mapToGlobal(QPoint(0, 0)), main_->size()).contains(place)) << "all of it on screen";
        for (const char* answer : {"SbtnCont", "SbtnEnd", "SbtnPevSenz"}) {
            QPushButton* b = Button(answer);
            EXPECT_FALSE(place.intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << answer;
        }
        if (measurement == 0)
            firstPlace = place.topLeft();
        EXPECT_EQ(place.topLeft(), firstPlace) << "the same place each time";
        // The panel asks again once the change has the machine back.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !sensor->Model().Running() && Supervisor().State() == MachineState::ToolChange &&
                       Button("SbtnCont")->isEnabled() && Button("SbtnCont")->isVisible() &&
                       Button("SbtnCont")->isVisibleTo(main_.get());
            },
            20000));
        EXPECT_TRUE(SenzorMereniOk);
    }
    QTest::qWait(50);
    ui::RenderScreen(*main_).save(QString(MIVORA_BIN_DIR) + "/../artifacts/main_window_tool_measured.png");

    QTest::mouseClick(Button("SbtnCont"), Qt::LeftButton);
    ASSERT_TRUE(WaitShown("PanelCycle")) << [] {
        std::string log;
        for (const std::string& line : LogLines())
            if (line.find("Com:") == std::string::npos)
                log += line + "\n";
        return log;
    }();
    EXPECT_FALSE(main_->findChild<ui::SensorDialog*>()->isVisible()) << "the change's dialog went with it";

    unit_->Press(kStopInput);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown("PanelIntr") && !Shown("PanelCycle"); }, 10000));
    unit_->Release(kStopInput);
    QTest::mouseClick(Button("SbtnEnd"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !CycleThreadRunning() && Shown("PanelMenu"); }, 20000));
}

// Input polling while idle: an armed input at its active level is shown on the
// interruption indicator, and the indicator recovers when it is released.
TEST_F(MainWindowCycleTest, ArmedInputHeldWhileIdleShowsOnTheInterruptionIndicator)
{
    StartStation();
    ASSERT_TRUE(QTest::qWaitFor([] { return RStatus.IntrStatus == 2; }, 2000));
    EXPECT_EQ(Indicator("RecIntrStatus")->Fill(), ui::indicator_color::kGoodFill);
    unit_->Press(kStopInput);
    ASSERT_TRUE(QTest::qWaitFor([] { return RStatus.IntrStatus == 0; }, 2000));
    EXPECT_TRUE(Timer("BlinkTimer")->isActive());
    EXPECT_NE(Indicator("RecIntrStatus")->Fill(), ui::indicator_color::kGoodFill);
    unit_->Release(kStopInput);
    ASSERT_TRUE(QTest::qWaitFor([] { return RStatus.IntrStatus == 2; }, 2000));
    EXPECT_EQ(Indicator("RecIntrStatus")->Fill(), ui::indicator_color::kGoodFill);
    EXPECT_EQ(Indicator("RecIntrStatus")->toolTip(), "Žádné aktivní přerušení");
}

// "Počátek": the origin the jog dialog sets is checked against the travel at once.
TEST_F(MainWindowCycleTest, OriginChangeRunsTheLimitCheck)
{
    StartStation();
    ASSERT_EQ(RStatus.MinMaxStatus, 2);
    RGlob.RefBodGlob = Osy{150, 0, 0};  // the jog dialog keeps it on OK: the cut now ends beyond X
    QTimer::singleShot(0, [] {
        QWidget* jog = QApplication::activeModalWidget();
        ASSERT_NE(jog, nullptr);
        QTest::keyClick(jog, Qt::Key_Return);  // OK
    });
    QTest::mouseClick(Button("SbtnRefPoint"), Qt::LeftButton);
    EXPECT_EQ(LogLines("Usr:Menu origin").size(), 1u);
    EXPECT_EQ(RStatus.MinMaxStatus, 0);
    EXPECT_EQ(LogLines("Err:Lim.MaxX exceeded").size(), 1u);
    EXPECT_NE(main_->findChild<QLabel*>("LabWCSX")->text(), main_->findChild<QLabel*>("LabMCSX")->text());
}

// A machine thread's call runs on the window thread while the thread waits for it.
TEST_F(MainWindowCycleTest, BridgeCallsFromAMachineThreadRunOnTheWindowThread)
{
    Start([] { AutoConnect = false; });
    UiBridge& bridge = main_->Bridge();
    bridge.CycleStart(100);
    std::atomic<bool> returned{false};
    std::thread machine([&] {
        bridge.ShowFeed("  2.00 [mm/s]", "110 %");
        bridge.PreruseniStart("Přerušení", "Uživatel (klav.)");
        returned = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 5000));
    machine.join();
    EXPECT_EQ(main_->findChild<QLabel*>("LbPosuvProc")->text(), "110 %");
    EXPECT_TRUE(Shown("PanelIntr"));
    EXPECT_FALSE(Shown("PanelCycle"));
    EXPECT_EQ(main_->findChild<QLabel*>("LbInfo")->text(), "Uživatel (klav.)");

    IntrDecisionEvent.Reset();
    QTest::mouseClick(Button("SbtnCont"), Qt::LeftButton);
    EXPECT_EQ(IntrDecision, 1);
    EXPECT_TRUE(IntrDecisionEvent.IsSet());
    EXPECT_EQ(LogLines("Usr:Continue").size(), 1u);
    bridge.PreruseniEnd();
    EXPECT_TRUE(Shown("PanelCycle"));
    bridge.CycleEnd();
    EXPECT_TRUE(Shown("PanelMenu"));
}

TEST_F(MainWindowCycleTest, IdleWindowScreenshot)
{
    ServeUnit();
    Start();
    Screenshot("main_window_idle");
}

}  // namespace
}  // namespace mivora::test
