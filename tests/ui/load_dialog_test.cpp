/*
 * Drives the program load dialog through ui::ExecLoadDialog and checks its texts, the global
 * machine state, the stored program and the log. ExecLoadDialog returns only once the dialog has
 * closed, so a test registers its key presses and in-dialog checks with WhenModal beforehand. The
 * load runs on a thread of its own and can outlast the dialog, which is why some tests wait on the
 * Loader before they look at the result. Settings, status and the loaded program are globals, so
 * the fixture puts them back around each test.
 */
#include "ui/dialogs/load_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "config/extra_settings.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "dialog_test_support.h"
#include "machine/station.h"
#include "nc/program_store.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/station_dialogs.h"

namespace mivora {
namespace {

using test::Logged;
using test::LoggedWith;
using test::SpinUntil;
using test::WhenModal;
using ui::TLoadDataDialog;

// Contains real moves, so it loads with success; the error test uses a file with nothing but a
// comment instead.
constexpr const char* kProgram =
    "%\nT1 (FREZA D3)\nM6\nS12000 M3\nG0 X10 Y10 Z5\nG1 Z-1 F300\nG1 X30\n"
    "G2 X40 Y10 I35 J10\nT2\nG0 X10 Y10 Z5\nG81 X15 Y15 Z-2\nM30\n";

// Finds the label by its object name, so renaming it in the dialog leads to a null pointer here.
QString InfoText(TLoadDataDialog& d)
{
    return d.findChild<QLabel*>("LabLoadInfo")->text();
}

class LoadDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        StationCreate();
        ResetMachineState();
        StationCreate();
        TLog::Reset();
        ResetMsgPort();
        SetLoadedProgram(std::make_shared<NcProgram>());
        SetProgramDir(dir_.Path().string());
        DumpFiles = false;
        RGlob.StatTimInterval = 10;
        // Without auto close the dialog stays open until a test sends it a key; tests that want it
        // to close alone switch this on.
        RGlob.AutoClose = false;
        // With this origin kProgram passes the limit check, which the success test sees as
        // MinMaxStatus 2.
        RGlob.RefBodGlob = {50, 50, -20};
        for (int n = 0; n <= 64; ++n)
            RGlob.TabLayer[n].Show = true;
        window_.resize(1280, 800);
        window_.show();
        ui::InstallMessagePresenter(&window_);
        // Both signals are connected before a test opens the dialog, so shown_ and limitHint_ also
        // catch results that arrive after the dialog has closed.
        QObject::connect(ui::TheLoadDialog(&window_), &TLoadDataDialog::limitsChecked,
                         [this](const QString& hint) { limitHint_ = hint; });
        QObject::connect(ui::TheLoadDialog(&window_), &TLoadDataDialog::programShown, [this] { ++shown_; });
    }
    void TearDown() override
    {
        // A test may end with its load still running; the thread must finish before the globals it
        // works with are reset below.
        ui::TheLoadDialog(&window_)->Loader().Wait();
        ResetMsgPort();
        SetLoadedProgram(std::make_shared<NcProgram>());
        DumpFiles = true;
    }

    QString Write(const std::string& name, const std::string& text)
    {
        const auto path = dir_.Path() / name;
        // Binary mode keeps the line ends as written. The temporary stream is closed at the end of
        // this statement, so the file is complete before its path is handed out.
        std::ofstream(path, std::ios::binary) << text;
        return QString::fromStdString(path.string());
    }

    test::DialogTempDir dir_;
    QWidget window_;
    QString limitHint_;
    int shown_ = 0;
};

TEST_F(LoadDialog, ASuccessShowsGreenRunsTheLimitCheckAndOkClosesIt)
{
    const QString file = Write("dil.NC", kProgram);
    int complete = 0;
    // Must come before ExecLoadDialog, which blocks until the Return key sent at the end of this
    // callback closes the dialog.
    WhenModal<TLoadDataDialog>([&](TLoadDataDialog& d) {
        EXPECT_TRUE(SpinUntil([&] { return InfoText(d) == "- soubor načten OK -"; }));
        complete = d.findChild<QProgressBar*>("PrgBarComplete")->value();
        // The finished text has a space before the percent sign, while the start text "0%" has
        // none; both are compared exactly.
        EXPECT_EQ(d.findChild<QLabel*>("LabComplete")->text(), "Hotovo celkem: 100 %");
        EXPECT_EQ(d.findChild<QLabel*>("LabLoad")->text(), "Nahrávání souboru: " + file);
        test::SaveScreenshot(d, "load_dialog_ok");
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_TRUE(ui::ExecLoadDialog(&window_, file));
    EXPECT_EQ(complete, 100);
    EXPECT_EQ(RStatus.DataStatus, 2);
    EXPECT_EQ(RStatus.MinMaxStatus, 2);
    EXPECT_TRUE(limitHint_.startsWith("WCS:"));
    EXPECT_EQ(shown_, 1);
    EXPECT_EQ(GcodeFileName, file.toStdString());
    EXPECT_TRUE(RGlob.TabLayer[2].Data);
    EXPECT_EQ(LoggedWith("Usr:"), (std::vector<std::string>{"Usr:Ok"}));
    EXPECT_TRUE(Logged("Sys:LoadDataDg Close"));
}

TEST_F(LoadDialog, AutoCloseEndsTheDialogAfterTheDelay)
{
    RGlob.AutoClose = true;
    RGlob.AutoCloseDelay = 0.05;  // five ticks of 10 ms
    // No WhenModal callback here: nothing presses a key, so the call returns only if the countdown
    // closes the dialog.
    EXPECT_TRUE(ui::ExecLoadDialog(&window_, Write("dil.nc", kProgram)));
    EXPECT_EQ(ui::TheLoadDialog(&window_)->Loader().CountToClose(), 5);
    const auto closes = LoggedWith("Sys:LoadDataDg Close");
    // An automatic close logs two lines, its own and then the general one, in this order.
    EXPECT_EQ(closes, (std::vector<std::string>{"Sys:LoadDataDg Close (auto)", "Sys:LoadDataDg Close"}));
    EXPECT_EQ(shown_, 1);
}

TEST_F(LoadDialog, AnErrorTurnsTheLineRedShowsItsMessageOnceAndLeavesNoProgram)
{
    // Pretends that a program was loaded before, so the 0 expected at the end shows that the
    // failed load cleared the status.
    RStatus.DataStatus = 2;
    std::string message;
    int messages = 0;
    WhenModal<ui::TAndMsgDialog>([&](ui::TAndMsgDialog& m) {
        ++messages;
        message = m.State().Text();
        QTest::keyClick(&m, Qt::Key_Return);
    });
    bool red = false;
    WhenModal<TLoadDataDialog>([&](TLoadDataDialog& d) {
        // The message opens on top of the load dialog. Return may go to the load dialog only after
        // the message has been counted and is no longer the active modal window.
        EXPECT_TRUE(SpinUntil([&] {
            return messages == 1 && !QApplication::activeModalWidget()->inherits("mivora::ui::TAndMsgDialog");
        }));
        red = InfoText(d) == "- chyba při načítání -";
        test::SaveScreenshot(d, "load_dialog_error");
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_FALSE(ui::ExecLoadDialog(&window_, Write("prazdny.NC", "(jen komentar)\n")));
    EXPECT_TRUE(red);
    EXPECT_EQ(messages, 1);
    EXPECT_NE(message.find("Nenalezen žádný pohyb stroje"), std::string::npos) << message;
    EXPECT_EQ(RStatus.DataStatus, 0);
    EXPECT_EQ(shown_, 0);
}

TEST_F(LoadDialog, CancelWhileLoadingKeepsThePreviousProgram)
{
    RGlob.AutoClose = true;
    RGlob.AutoCloseDelay = 0;
    ASSERT_TRUE(ui::ExecLoadDialog(&window_, Write("dil.NC", kProgram)));
    // Kept to compare the stored program object itself, so even an equal program loaded anew would
    // fail the check.
    const auto previous = LoadedProgram();
    std::string big = "T1\nG0 X0 Y0 Z5\n";
    // Enough lines that the load is still running when Escape arrives. X repeats from 0 to 99, so
    // i = 250 gives X50.
    for (int i = 0; i < 400000; ++i)
        big += "G1 X" + std::to_string(i % 100) + " Y1 Z-1 F500\n";
    const QString file = Write("velky.NC", big);
    bool wasLoading = false;
    WhenModal<TLoadDataDialog>([&](TLoadDataDialog& d) {
        // The load begins once the dialog has been drawn.
        wasLoading = SpinUntil([&] { return d.Loader().Running(); });
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(ui::ExecLoadDialog(&window_, file));
    // Cancel does not promise that the thread has ended; waiting makes the checks below see the
    // final state.
    ui::TheLoadDialog(&window_)->Loader().Wait();
    EXPECT_TRUE(wasLoading);
    EXPECT_EQ(LoadedProgram(), previous);
    EXPECT_EQ(GcodeFileName, (dir_.Path() / "dil.NC").string());
    EXPECT_TRUE(Logged("Usr:Cancel"));
    EXPECT_TRUE(Logged("Sys:GcodeFile Load Cancelled"));
}

TEST_F(LoadDialog, CancelBeforeTheLoadBeganStartsNothing)
{
    RGlob.AutoClose = true;
    RGlob.AutoCloseDelay = 0;
    ASSERT_TRUE(ui::ExecLoadDialog(&window_, Write("dil.NC", kProgram)));
    const auto previous = LoadedProgram();
    // Drops the log lines of the first load, otherwise its "Load Start" would fail the last check.
    TLog::Reset();
    // Esc from the show event, before the dialog is drawn.
    QObject::connect(
        ui::TheLoadDialog(&window_), &TLoadDataDialog::opened, &window_,
        [] { QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); }); },
        Qt::SingleShotConnection);
    EXPECT_FALSE(ui::ExecLoadDialog(&window_, Write("jiny.NC", kProgram)));
    ui::TheLoadDialog(&window_)->Loader().Wait();
    // Gives a start that was still queued time to run, so that the missing log line really means
    // nothing began.
    QTest::qWait(50);
    EXPECT_EQ(LoadedProgram(), previous);
    EXPECT_EQ(GcodeFileName, (dir_.Path() / "dil.NC").string());
    EXPECT_TRUE(Logged("Usr:Cancel"));
    EXPECT_TRUE(LoggedWith("Sys:GcodeFile Load Start").empty());
}

TEST_F(LoadDialog, OkWhileLoadingLeavesTheLoadToFinishAndReportLater)
{
    std::string big = "T1\nG0 X0 Y0 Z5\n";
    for (int i = 0; i < 200000; ++i)
        big += "G1 X" + std::to_string(i % 100) + " Y1 Z-1 F500\n";
    // Return is sent without waiting for the load, so ExecLoadDialog gives false although the load
    // later succeeds.
    WhenModal<TLoadDataDialog>([](TLoadDataDialog& d) { QTest::keyClick(&d, Qt::Key_Return); });
    EXPECT_FALSE(ui::ExecLoadDialog(&window_, Write("velky.NC", big)));
    // The event loop has to keep running here for the late result to reach the window and raise
    // shown_.
    EXPECT_TRUE(SpinUntil([&] { return shown_ == 1; }));
    EXPECT_EQ(RStatus.DataStatus, 2);
    EXPECT_FALSE(limitHint_.isEmpty());
}

TEST_F(LoadDialog, AMissingFileOnlyShowsTheStartTexts)
{
    WhenModal<TLoadDataDialog>([](TLoadDataDialog& d) {
        EXPECT_EQ(InfoText(d), "- nahravám soubor -");
        EXPECT_EQ(d.findChild<QLabel*>("LabComplete")->text(), "Hotovo celkem: 0%");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // The suffix is added after the file is written, so "dil.NC" exists but the path passed on
    // does not. No load thread is created and the start texts stay.
    EXPECT_FALSE(ui::ExecLoadDialog(&window_, Write("dil.NC", kProgram) + ".chybi"));
    EXPECT_FALSE(Logged("dbg:Thread.Load Create"));
}

}  // namespace
}  // namespace mivora
