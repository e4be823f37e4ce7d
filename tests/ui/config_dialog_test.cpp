// The configuration dialog as the operator uses it: typing into its edits, its keys,
// OK, Cancel and a failing save, the live input and output lamps against the simulated
// unit, and pictures of every page.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cmath>
#include <fstream>
#include <functional>

#include "config/machine_params.h"
#include "config/param_writer.h"
#include "config_test_support.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "machine/outputs.h"
#include "ui/config/config_dialog.h"
#include "ui/config/lamp_widget.h"

namespace mivora {
namespace {

using ui::TAndConfigDialog;

// Opens the dialog over a fresh folder and reset state, and gives the tests access to its controls
// by name. Prepare loads the controls from the live parameters, so a test that changes a parameter
// after SetUp calls Prepare again before it looks at the dialog.
class ConfigDialogTest : public test::ConfigUiTest {
protected:
    void SetUp() override
    {
        ConfigUiTest::SetUp();
        dialog_ = std::make_unique<TAndConfigDialog>();
        dialog_->Prepare();
        dialog_->show();
    }
    void TearDown() override
    {
        // Many tests leave the dialog open; it is closed as by Cancel before it is destroyed and
        // the base fixture clears up.
        if (dialog_->isVisible())
            dialog_->reject();
        dialog_.reset();
        ConfigUiTest::TearDown();
    }
    // The cast gives null for a control of another class; Type turns that into a failed check.
    QLineEdit* Edit(const std::string& name) { return qobject_cast<QLineEdit*>(dialog_->Control(name)); }
    QComboBox* List(const std::string& name) { return qobject_cast<QComboBox*>(dialog_->Control(name)); }
    void Type(const std::string& name, const QString& text)
    {
        QLineEdit* edit = Edit(name);
        ASSERT_NE(edit, nullptr) << name;
        // With the old text selected the typed keys replace it instead of being added to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    std::string SavedText() const
    {
        // Binary mode keeps the CR LF line ends as they are for exact comparison; a missing file
        // gives an empty string.
        std::ifstream in(dir_ / "default.cfg", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::unique_ptr<TAndConfigDialog> dialog_;
};

TEST_F(ConfigDialogTest, OkStoresTypedValuesByTheirRulesAndSaves)
{
    // These limits make the typed rapid feed of 100 too high: the X and Y limits together allow
    // sqrt(50*50 + 50*50) = 70.71, and that is what gets stored.
    VMax = Osy{50, 50, 50};
    RGlob.IntrAproachDist = 3;
    dialog_->Prepare();
    Type("EditAccWork", "12,5");
    // X refuses a negative limit and keeps its 210, while Z accepts the same -3.
    Type("EditLimX", "-3");
    Type("EditLimZ", "-3");
    // The fraction is cut off, not rounded: 12.9 becomes 12.
    Type("EditPackLen", "12.9");
    Type("EditRapidFeed", "100");
    List("CboxAdrFreq")->setCurrentText("N");
    QTest::mouseClick(dialog_->findChild<QWidget*>("SbtnOk"), Qt::LeftButton);

    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(Akcelerace, 12.5);
    EXPECT_EQ(Limity.x, 210);
    EXPECT_EQ(Limity.z, -3);
    EXPECT_EQ(PackLen, 12);
    EXPECT_EQ(FrekvAdr, 'N');
    EXPECT_NEAR(RGlob.SpolparObr.Rychloposuv, std::sqrt(5000.0), 1e-9);
    // Nothing was typed for this value; OK itself brings the 3 set above to 0.5.
    EXPECT_EQ(RGlob.IntrAproachDist, 0.5);
    // MachineParamText is built from the live state, so equal texts mean that the file holds what
    // the run now uses.
    EXPECT_EQ(SavedText(), MachineParamText());
    EXPECT_TRUE(presenter_->Messages().empty());
    EXPECT_EQ(test::LogLines("Usr:Ok"), std::vector<std::string>{"Usr:Ok"});
}

TEST_F(ConfigDialogTest, CancelAfterEditsAndAnImportLeavesEveryParameterAsItWas)
{
    IntrName[2] = "Dvere";  // names typed in the dialog keep their case
    dialog_->Prepare();
    // The parameter text serves as a snapshot: one comparison at the end covers each parameter
    // written to it.
    const std::string before = MachineParamText();
    Type("EditAccWork", "99");
    Type("EditInJm4", "Kryt");
    List("CboxInPol7")->setCurrentIndex(1);
    std::filesystem::create_directories(dir_ / "other");
    {
        std::ofstream other(dir_ / "other" / "default.cfg");
        other << "[Mechanics]\r\n LimitX=400\r\n[Inputs]\r\n  Intr3=1,1,nastroj\r\n";
    }
    dialog_->ImportFrom(QString::fromStdString((dir_ / "other" / "default.cfg").string()));
    EXPECT_EQ(Limity.x, 400);  // the import reads into the live state
    EXPECT_EQ(Edit("EditLimX")->text(), "400");
    // Dropping the typed text is not enough here, since the import has already changed the live
    // state and Cancel has to bring the old values back.
    QTest::keyClick(dialog_.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_EQ(MachineParamText(), before);
    EXPECT_EQ(IntrName[2], "Dvere");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "default.cfg"));
}

TEST_F(ConfigDialogTest, ImportOffersOnlyParameterFilesFromTheHomeFolder)
{
    const std::filesystem::path home = dir_ / "home";
    std::filesystem::create_directories(home);
    std::ofstream(home / "default.cfg") << "[Mechanics]\r\n VmaxX=33\r\n";
    // HOME has to point to the test folder before the picker is opened, as the picker starts
    // there.
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    QString title, folder, filter;
    QTimer watcher;
    // ImportClick returns only after the picker is closed, so the picker is operated from a timer
    // that fires while that call is still running.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* picker = dialog_->findChild<QFileDialog*>("OpenDialog");
        // The picker may not be up yet; the next tick, 20 ms later, looks again.
        if (!picker || !picker->isVisible())
            return;
        // Stopped first, so that no later tick handles the picker a second time.
        watcher.stop();
        title = picker->windowTitle();
        folder = picker->directory().absolutePath();
        filter = picker->selectedNameFilter();
        Screenshot(picker, "config_import_dialog");
        picker->selectFile(QString::fromStdString((home / "default.cfg").string()));
        // accept is protected in QFileDialog, so it is called by name through the meta-object
        // system.
        QMetaObject::invokeMethod(picker, "accept");
    });
    watcher.start(20);
    dialog_->ImportClick();
    EXPECT_EQ(title, "Importovat nastavení");
    EXPECT_EQ(folder, QString::fromStdString(home.string()));
    EXPECT_EQ(filter, "Nastavení Mivora (default.cfg)");
    EXPECT_EQ(VMax.x, 33);
    EXPECT_EQ(Edit("EditVmaxX")->text(), "33");
    EXPECT_EQ(test::LogLines("Usr:Import"), std::vector<std::string>{"Usr:Import CFG"});
}

TEST_F(ConfigDialogTest, FailedSaveKeepsTheOldFileAndTellsTheOperator)
{
    // Puts a good file in place first, so that there is something the failed save could damage.
    ASSERT_TRUE(MachineParamSave(RGlob.CfgFileName));
    const std::string old = SavedText();
    Type("EditAccWork", "77");
    // Files may grow no further than a few bytes: the new file cannot be written.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the limit raises SIGXFSZ, which by default ends the process; ignored, the write
    // merely fails and the dialog can report it.
    signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    tiny.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tiny);
    dialog_->OkClick();
    // The limit holds for the whole test process, so it is lifted before anything else has to
    // write a file.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(Akcelerace, 77);  // valid for this run
    EXPECT_EQ(SavedText(), old);
    ASSERT_EQ(presenter_->Messages().size(), 1u);
    EXPECT_NE(presenter_->Messages()[0].Text.find("nepodařilo uložit"), std::string::npos);
}

TEST_F(ConfigDialogTest, ArrowKeysCycleOverTheFirstElevenPages)
{
    // Pages count from 0, so page 10 is the eleventh: Right and Down wrap from it to 0, Left and
    // Up wrap back.
    dialog_->ShowPage(10);
    QTest::keyClick(dialog_.get(), Qt::Key_Right);
    EXPECT_EQ(dialog_->CurrentPage(), 0);
    QTest::keyClick(dialog_.get(), Qt::Key_Left);
    EXPECT_EQ(dialog_->CurrentPage(), 10);
    QTest::keyClick(dialog_.get(), Qt::Key_Down);
    EXPECT_EQ(dialog_->CurrentPage(), 0);
    QTest::keyClick(dialog_.get(), Qt::Key_Up);
    EXPECT_EQ(dialog_->CurrentPage(), 10);
}

TEST_F(ConfigDialogTest, TimersRunOnlyOnTheirPages)
{
    // Going from the inputs page straight to the outputs page shows that changing pages also stops
    // the timer of the page left behind.
    dialog_->ShowPage(kCfgInputsPage);
    EXPECT_TRUE(dialog_->InputTimer()->isActive());
    EXPECT_FALSE(dialog_->OutputTimer()->isActive());
    dialog_->ShowPage(kCfgOutputsPage);
    EXPECT_FALSE(dialog_->InputTimer()->isActive());
    EXPECT_TRUE(dialog_->OutputTimer()->isActive());
    dialog_->ShowPage(0);
    EXPECT_FALSE(dialog_->InputTimer()->isActive());
    EXPECT_FALSE(dialog_->OutputTimer()->isActive());
}

TEST_F(ConfigDialogTest, MainWindowsInputPollingPausesWhileTheDialogIsOpen)
{
    QWidget main;
    QTimer intTimer(&main);
    intTimer.setObjectName("IntTimer");
    intTimer.start(50);
    // The dialog is given only its parent, so it has to reach the timer as a child of main.
    // Prepare pauses it and Cancel starts it again.
    TAndConfigDialog dialog(&main);
    dialog.Prepare();
    EXPECT_FALSE(intTimer.isActive());
    dialog.CancelClick();
    EXPECT_TRUE(intTimer.isActive());
}

TEST_F(ConfigDialogTest, FindKpxLeavesTheDialogWithoutStoringAndAsksForTheSearch)
{
    Type("EditAccWork", "99");
    QTest::mouseClick(dialog_->findChild<QWidget*>("SbtnAutoDetect"), Qt::LeftButton);
    EXPECT_FALSE(dialog_->isVisible());
    // The dialog only records the wish; the acceleration stays at 150 because the typed 99 is
    // thrown away.
    EXPECT_TRUE(dialog_->DetectRequested());
    EXPECT_EQ(Akcelerace, 150);
}

TEST_F(ConfigDialogTest, StyleListShowsItsFirstEntryAfterARestart)
{
    std::filesystem::create_directories(dir_ / "Styles");
    // An empty file is enough, as the list goes by file names.
    std::ofstream(dir_ / "Styles" / "tmavy.style") << "";
    std::ofstream(dir_ / "Styles" / "notes.STYLE") << "";  // not exactly ".style"
    RGlob.MivoraStyle = {"tmavy", 0};
    dialog_->Prepare();
    QComboBox* styles = List("CboxStyle");
    ASSERT_EQ(styles->count(), 1);
    EXPECT_EQ(styles->currentIndex(), 0);
    dialog_->OkClick();
    // Pressing OK on an untouched list must not lose the stored style name.
    EXPECT_EQ(RGlob.MivoraStyle.Name, "tmavy");
}

TEST_F(ConfigDialogTest, HelpShowsThePageOfTheCurrentSettingsPage)
{
    // The pages are copied into the temporary program folder, where the dialog looks for its help.
    std::filesystem::copy(std::filesystem::path(MIVORA_SOURCE_DIR) / "data" / "CZHelp", dir_ / "CZHelp");
    auto* help = dialog_->findChild<QTextBrowser*>("WebHelp");
    for (int page = 0; page < kCfgPageCount; ++page) {
        dialog_->ShowPage(page);
        QTest::keyClick(dialog_.get(), Qt::Key_F1);
        ASSERT_TRUE(dialog_->HelpVisible());
        // A missing page would say "není k dispozici" (not available); the length check below also
        // catches a page that is nearly empty.
        EXPECT_FALSE(help->toPlainText().contains("není k dispozici")) << page;
        EXPECT_GT(help->toPlainText().size(), 400) << page;
        if (page == 1) {
            EXPECT_TRUE(help->toPlainText().contains("CheckSum"));
            Screenshot(dialog_.get(), "config_help_link");
        }
        QTest::keyClick(dialog_.get(), Qt::Key_Return);  // closes the help, not the dialog
        EXPECT_FALSE(dialog_->HelpVisible());
        EXPECT_TRUE(dialog_->isVisible());
    }
}

TEST_F(ConfigDialogTest, DisabledToolChangeColumnShowsDashes)
{
    // Column 1 is Y, counted from X as 0, so the cell under test holds the 6.
    RGlob.Vymena.PosTool[3] = Osy{5, 6, -7};
    dialog_->Prepare();
    auto* useY = qobject_cast<QCheckBox*>(dialog_->Control("ChBoxuseTcPosY"));
    EXPECT_EQ(Edit(ToolChangeCellName(3, 1))->text(), "-");
    useY->setChecked(true);
    EXPECT_EQ(Edit(ToolChangeCellName(3, 1))->text(), "6");
    useY->setChecked(false);
    // The cell shows a dash when OK is pressed; the dash must not be read as a number, so the
    // stored 6 survives.
    dialog_->OkClick();
    EXPECT_EQ(RGlob.Vymena.PosTool[3], (Osy{5, 6, -7}));
}

// Runs the dialog against a connected unit. SetUp calls the base fixture directly instead of
// ConfigDialogTest's, because the link must be up before Prepare loads the dialog; the inherited
// TearDown still fits, since it needs only dialog_.
class ConfigDialogSimTest : public ConfigDialogTest {
protected:
    void SetUp() override
    {
        ConfigUiTest::SetUp();
        Connect();
        dialog_ = std::make_unique<TAndConfigDialog>();
        dialog_->Prepare();
        dialog_->show();
    }
};

TEST_F(ConfigDialogSimTest, InputLampsShowThePressedInputByItsInterruptSetting)
{
    dialog_->ShowPage(kCfgInputsPage);
    List("CboxInintr3")->setCurrentIndex(1);  // interrupts
    ui::LampWidget* lamp3 = dialog_->InputLamp(3);
    // The lamps follow a timer, so each colour is waited for. An input that interrupts is green at
    // rest and glows red when pressed; one that does not interrupt turns yellow instead.
    ASSERT_TRUE(test::WaitFor([&] { return lamp3->Color() == kInputLampGreen; }));
    unit_->Press(3);
    EXPECT_TRUE(test::WaitFor([&] { return lamp3->Color() == kInputLampRed && lamp3->Glow(); }));
    // A pressed input reads 0 on the line; this raw state does not depend on the polarity chosen
    // in the list.
    EXPECT_EQ(dialog_->InputState(3), "0");
    List("CboxInintr3")->setCurrentIndex(0);
    EXPECT_TRUE(test::WaitFor([&] { return lamp3->Color() == kInputLampYellow; }));
    List("CboxInPol3")->setCurrentIndex(1);  // NC: the pressed input now rests, before OK
    EXPECT_TRUE(test::WaitFor([&] { return lamp3->Color() == kInputLampGreen && !lamp3->Glow(); }));
    unit_->Release(3);
    // Under NC the released input is the active one, so letting go lights the lamp that pressing
    // had put out.
    EXPECT_TRUE(test::WaitFor([&] { return lamp3->Color() == kInputLampYellow; }));
    Screenshot(dialog_.get(), "config_page_05_live");
    EXPECT_EQ(IntrPolarita, 0);  // nothing stored before OK
}

TEST_F(ConfigDialogSimTest, CoolantTestLightsItsLampOnly)
{
    dialog_->ShowPage(kCfgOutputsPage);
    QTest::mouseClick(dialog_->findChild<QCheckBox*>("ChBoxCoolantTest"), Qt::LeftButton);
    EXPECT_TRUE(RStatus.CoolantActive);
    EXPECT_EQ(dialog_->OutputLamp(1)->Color(), kOutputLampOn);
    EXPECT_TRUE(dialog_->OutputLamp(1)->Glow());
    // The spindle lamp is checked as well, so that a mix-up between the two outputs would show.
    EXPECT_EQ(dialog_->OutputLamp(0)->Color(), kOutputLampOff);
    EXPECT_FALSE(dialog_->OutputLamp(0)->Glow());
    EXPECT_EQ(unit_->State().outputs & (1 << kChlazeniOut.bit), 0) << "outputs are active low";
    Screenshot(dialog_.get(), "config_page_06_live");
    QTest::mouseClick(dialog_->findChild<QCheckBox*>("ChBoxCoolantTest"), Qt::LeftButton);
    EXPECT_FALSE(RStatus.CoolantActive);
}

TEST_F(ConfigDialogSimTest, SpindleTestRunsAtTheTypedSpeed)
{
    dialog_->ShowPage(kCfgOutputsPage);
    auto* rpm = Edit("EditSpindleRpmTest");
    EXPECT_EQ(rpm->text(), "2400");  // the lowest speed until the operator types another
    Type("EditSpindleRpmTest", "12000");
    auto* spindle = dialog_->findChild<QCheckBox*>("ChBoxSpindleTest");
    QTest::mouseClick(spindle, Qt::LeftButton);
    ASSERT_TRUE(test::WaitFor([&] { return RStatus.SpindleActive.load(); }));
    EXPECT_TRUE(test::WaitFor([&] { return dialog_->OutputLamp(0)->Color() == kOutputLampOn; }));
    // 12000 rpm reads as 500 permille, half of the full scale, which puts the full scale at 24000
    // rpm.
    EXPECT_EQ(unit_->State().converterPermille, 500);
    QTest::mouseClick(spindle, Qt::LeftButton);
    // Waits for both the program's own flag and the unit's converter, so the stop is seen at each
    // end of the link.
    EXPECT_TRUE(test::WaitFor([&] { return !RStatus.SpindleActive && unit_->State().converterPermille == 0; }));
}

TEST_F(ConfigDialogSimTest, LinkPageShowsTheModulesAndOkSwitchesChecksums)
{
    // The label leaves "Neznámé" (unknown) only if the dialog got a version from the connected
    // unit.
    EXPECT_NE(dialog_->findChild<QLabel*>("LabVerInterp")->text(), "Neznámé");
    qobject_cast<QCheckBox*>(dialog_->Control("ChBoxCheckSumEn"))->setChecked(true);
    dialog_->ShowPage(1);
    Screenshot(dialog_.get(), "config_page_01_live");
    dialog_->OkClick();
    EXPECT_TRUE(CheckSum);
    // OK has to switch the unit too, not just the parameter: both ends must agree on checksums to
    // go on talking.
    EXPECT_TRUE(unit_->State().checksumIp);
}

TEST_F(ConfigDialogTest, ScreenshotsOfEveryPage)
{
    for (int page = 0; page < kCfgPageCount; ++page) {
        dialog_->ShowPage(page);
        QApplication::processEvents();
        // The page number is padded to two digits, so page 5 gives config_page_05 and the pictures
        // sort in page order.
        Screenshot(dialog_.get(), QString("config_page_%1").arg(page, 2, 10, QChar('0')));
    }
}

}  // namespace
}  // namespace mivora
