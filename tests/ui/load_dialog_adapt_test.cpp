// The load dialog offers the adaptation of a program of another sender, with the list of
// what it assumes, loads the adapted text on "Přizpůsobit" and saves it beside the original.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/extra_settings.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "dialog_test_support.h"
#include "machine/station.h"
#include "nc/program_store.h"
#include "ui/dialogs/load_dialog.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/station_dialogs.h"

namespace mivora {
namespace {

using test::Logged;
using test::SpinUntil;
using test::WhenModal;
using ui::TLoadDataDialog;

// A CAM post's output: no tool word, the first rapid split over two lines, feeds in mm/min,
// arc centres relative to the start.
constexpr const char* kFusion =
    "G90 G94\nG17\nG21\nS20000 M3\nG54\nG0 X10 Y0\nZ3\nG1 Z-1 F300\nG3 X0 Y10 I-10 J0 F600\nM30\n";

// Looks the label up by its object name, not its caption; the name must exist, as the result is
// used unchecked.
QString Text(TLoadDataDialog& d, const char* name)
{
    return d.findChild<QLabel*>(name)->text();
}

QPushButton* Button(TLoadDataDialog& d, const char* name)
{
    return d.findChild<QPushButton*>(name);
}

// Each test registers its steps with WhenModal first and then calls ExecLoadDialog, which blocks
// until those steps close the dialog. Meanwhile answerer_ confirms the message boxes from the same
// event loop.
class LoadDialogAdapt : public ::testing::Test {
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
        // A global that outlives the test; TearDown sets it back to true.
        DumpFiles = false;
        RGlob.StatTimInterval = 10;
        RGlob.AutoClose = false;
        RGlob.RefBodGlob = {50, 50, -20};
        VMax = {50, 50, 50};
        window_.resize(1280, 800);
        window_.show();
        ui::InstallMessagePresenter(&window_);
        // Every message (the load error, the saved file) is answered.
        answerer_.setInterval(2);
        // Polls for a message box on top. The text is stored before Return is sent, so messages_
        // holds the messages in order of appearance, and its size tells a test how many have come
        // up. The load dialog is modal too, but the cast filters it out.
        QObject::connect(&answerer_, &QTimer::timeout, [this] {
            if (auto* m = qobject_cast<ui::TAndMsgDialog*>(QApplication::activeModalWidget()); m && m->isVisible()) {
                messages_.push_back(m->State().Text());
                QTest::keyClick(m, Qt::Key_Return);
            }
        });
        answerer_.start();
    }
    void TearDown() override
    {
        answerer_.stop();
        // Waits for the loader to finish before the message port and the loaded program are
        // replaced, so that no running load meets the change.
        ui::TheLoadDialog(&window_)->Loader().Wait();
        ResetMsgPort();
        SetLoadedProgram(std::make_shared<NcProgram>());
        DumpFiles = true;
    }

    QString Write(const std::string& name, const std::string& text)
    {
        // Binary mode writes the text byte for byte. The temporary stream closes at the end of its
        // statement, so the file is complete before its path is returned.
        const auto path = dir_.Path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return QString::fromStdString(path.string());
    }

    // Call it only while a modal widget is open, because the pointer is used unchecked. Inside a
    // WhenModal action the load dialog itself meets this once the message above it has gone.
    bool NoMessageOpen() const { return !QApplication::activeModalWidget()->inherits("mivora::ui::TAndMsgDialog"); }

    // Declared first and so destroyed last: the folder outlives the window and the timer.
    test::DialogTempDir dir_;
    QWidget window_;
    QTimer answerer_;
    std::vector<std::string> messages_;
};

// Follows one program through refusal, offer, adaptation and two saves. Three messages are
// expected in all: the load error, then one for each save.
TEST_F(LoadDialogAdapt, ARefusedProgramIsOfferedItsAdaptationLoadedAndSavedBeside)
{
    const QString file = Write("fusion.nc", kFusion);
    WhenModal<TLoadDataDialog>([&](TLoadDataDialog& d) {
        // The offer alone is not enough: the load error must also be answered, so that messages_
        // holds exactly one entry before the saves are counted.
        ASSERT_TRUE(SpinUntil([&] { return Button(d, "SbtnAdapt")->isVisible() && NoMessageOpen(); }));
        EXPECT_EQ(Text(d, "LabLoadInfo"), "- chyba při načítání -");
        const QString offer = Text(d, "LabAdapt");
        for (const char* part : {"Program lze přizpůsobit. Předpoklady:", "G54 je nulový bod stanice",
                                 "vložen nástroj T1", "neúplný první rychloposuv", "vůči začátku oblouku", "mm/min"})
            EXPECT_TRUE(offer.contains(QString::fromUtf8(part))) << part << "\n" << offer.toStdString();
        test::SaveScreenshot(d, "load_dialog_adapt_offer");

        QTest::mouseClick(Button(d, "SbtnAdapt"), Qt::LeftButton);
        EXPECT_TRUE(SpinUntil([&] { return Text(d, "LabLoadInfo").startsWith("- soubor načten OK -"); }));
        EXPECT_FALSE(Button(d, "SbtnAdapt")->isVisible());
        EXPECT_TRUE(Text(d, "LabAdapt").startsWith(QString::fromUtf8("Program přizpůsoben. Předpoklady:")));
        test::SaveScreenshot(d, "load_dialog_adapted");

        // Saved beside the original, never over a file: a second save takes a new name.
        QTest::mouseClick(Button(d, "SbtnSaveAdapted"), Qt::LeftButton);
        // Message 1 was the load error, so a size of 2 means that this save has reported. Waiting
        // for the box to close keeps the second click from coming while the first report is still
        // open.
        EXPECT_TRUE(SpinUntil([&] { return messages_.size() == 2 && NoMessageOpen(); }));
        QTest::mouseClick(Button(d, "SbtnSaveAdapted"), Qt::LeftButton);
        EXPECT_TRUE(SpinUntil([&] { return messages_.size() == 3 && NoMessageOpen(); }));
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_TRUE(ui::ExecLoadDialog(&window_, file));
    EXPECT_EQ(RStatus.DataStatus, 2);
    const auto program = LoadedProgram();
    ASSERT_GT(program->GcodeData.size(), 0u);
    // rfind with position 0 tests for a prefix: it gives 0 only when the text starts with the
    // pattern.
    EXPECT_EQ(std::string(program->GcodeData.Comment(program->GcodeData[0])).rfind("Přizpůsobeno [g54]", 0), 0u);
    // Each key answers to something in kFusion: G54, the missing T word, the first G0 without Z,
    // the arc centre and the feeds under G94. For the arc, from X10 Y0 with I-10 J0 the centre is
    // X0 Y0 and the radius 10 at both ends; read as absolute, the centre X-10 Y0 would lie 20 from
    // the start but about 14.1 from the end.
    EXPECT_EQ(program->Adapted.Keys, "g54,tool,first_rapid,arc_relative,feed_mm_min");
    EXPECT_TRUE(Logged("Usr:Přizpůsobit"));
    EXPECT_TRUE(Logged("Sys:NC adapted " + file.toStdString() + " (g54,tool,first_rapid,arc_relative,feed_mm_min)"));

    ASSERT_EQ(messages_.size(), 3u);
    EXPECT_NE(messages_[0].find("Pohyb před výměnou nástroje"), std::string::npos) << messages_[0];
    const auto first = dir_.Path() / "fusion.adapted.nc";
    const auto second = dir_.Path() / "fusion.adapted-2.nc";
    EXPECT_NE(messages_[1].find(first.string()), std::string::npos) << messages_[1];
    EXPECT_NE(messages_[2].find(second.string()), std::string::npos) << messages_[2];
    std::ifstream in(first);
    std::stringstream saved;
    saved << in.rdbuf();
    // The note is a comment behind the first block's G90, so the saved file still begins with a
    // code word.
    EXPECT_EQ(saved.str().rfind("G90 ;Přizpůsobeno [g54]", 0), 0u) << saved.str();
    std::ifstream original(dir_.Path() / "fusion.nc");
    std::stringstream unchanged;
    unchanged << original.rdbuf();
    // Saving must leave the source file exactly as Write made it.
    EXPECT_EQ(unchanged.str(), kFusion);
}

// This program loads without an error, yet the adaptation is still offered. F1200 is taken as 1200
// mm/s, whereas in mm/min it would be 20 mm/s. The button is not pressed here: Return accepts the
// program as it was loaded.
TEST_F(LoadDialogAdapt, AProgramOfTheDialectWithMinuteFeedsIsFlaggedAndOffered)
{
    const QString file = Write("minuty.nc", "T1\nG0 X0 Y0 Z5\nM3\nG1 Z-1 F300\nG1 X10 F1200\nM30\n");
    WhenModal<TLoadDataDialog>([&](TLoadDataDialog& d) {
        ASSERT_TRUE(SpinUntil([&] { return Button(d, "SbtnAdapt")->isVisible(); }));
        EXPECT_TRUE(Text(d, "LabLoadInfo").startsWith("- soubor načten OK -"));
        EXPECT_TRUE(Text(d, "LabAdapt").contains("F1200.0 mm/s")) << Text(d, "LabAdapt").toStdString();
        EXPECT_TRUE(Text(d, "LabAdapt").contains("posuvy F jsou v mm/min"));
        test::SaveScreenshot(d, "load_dialog_feed_warning");
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_TRUE(ui::ExecLoadDialog(&window_, file));
}

TEST_F(LoadDialogAdapt, AProgramThatCannotBeAdaptedSaysWhyAndOffersNothing)
{
    const QString file = Write("home.nc", "G0 X0 Y0 Z5\nG28 G91 Z0\nM3\nG1 Z-1 F60\n");
    WhenModal<TLoadDataDialog>([&](TLoadDataDialog& d) {
        // Waits for the reason in the label, since the button that the other tests wait for stays
        // hidden here.
        ASSERT_TRUE(SpinUntil([&] { return Text(d, "LabAdapt").contains("G28") && NoMessageOpen(); }));
        // Lines are counted from 1: G28 stands in the second line of the text.
        EXPECT_TRUE(Text(d, "LabAdapt").contains(QString::fromUtf8("řádek 2")));
        EXPECT_FALSE(Button(d, "SbtnAdapt")->isVisible());
        EXPECT_FALSE(Button(d, "SbtnSaveAdapted")->isVisible());
        test::SaveScreenshot(d, "load_dialog_adapt_refused");
        QTest::keyClick(&d, Qt::Key_Return);
    });
    // The same Return key that accepts a loaded program gives false here, and DataStatus stays 0
    // because nothing was loaded.
    EXPECT_FALSE(ui::ExecLoadDialog(&window_, file));
    EXPECT_EQ(RStatus.DataStatus, 0);
}

}  // namespace
}  // namespace mivora
