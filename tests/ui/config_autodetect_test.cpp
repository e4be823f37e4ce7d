// The auto-detection dialog over the background search: it finds the simulated unit
// behind the fourth port, takes its settings over and closes by itself; Cancel stops a
// running search at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <mutex>
#include <tuple>

#include "config_test_support.h"
#include "core/machine_state.h"
#include "link/serial_port.h"
#include "ui/config/auto_detect_dialog.h"

namespace mivora {
namespace {

using Try = std::tuple<char, int, int>;  // address, port, baud index

// Builds the dialog on top of the base fixture and records each address, port and baud index the
// search tries. The search runs in the background, so the callback and Tries() both take mutex_,
// and Tries() hands out a copy that the test can compare while the search goes on.
class AutoDetectDialogTest : public test::ConfigUiTest {
protected:
    void SetUp() override
    {
        ConfigUiTest::SetUp();
        dialog_ = std::make_unique<ui::TAutoDetectDialog>();
        dialog_->Search().onTry = [this](const DetectState& s) {
            std::lock_guard lock(mutex_);
            tries_.emplace_back(s.targetAdr, s.targetPort, s.targetBaud);
        };
    }
    void TearDown() override
    {
        // The dialog must go here: members are destroyed in reverse order, so otherwise mutex_ and
        // tries_ would be gone before the dialog whose callback uses them.
        dialog_.reset();
        ConfigUiTest::TearDown();
    }
    std::vector<Try> Tries()
    {
        std::lock_guard lock(mutex_);
        return tries_;
    }
    QString Text(const char* label) { return dialog_->findChild<QLabel*>(label)->text(); }

    std::unique_ptr<ui::TAutoDetectDialog> dialog_;
    std::mutex mutex_;
    std::vector<Try> tries_;
};

TEST_F(AutoDetectDialogTest, FindsTheUnitAtCom4AfterPorts1To3AndClosesByItself)
{
    for (int com = 1; com <= 3; ++com)
        LinkToNothing(com);
    ServeSim(4, 115200);
    RGlob.MaxPortNum = 6;
    RGlob.AutoCloseDelay = 0.2;
    ComPort = 1;
    Baud = 0;
    // Port 1, baud index 0 and address '5' all differ from what the unit answers to, so the checks
    // below can tell that the found settings were taken over.
    IpAdr = CntAdr = '5';
    dialog_->Prepare();
    dialog_->show();
    Screenshot(dialog_.get(), "autodetect_searching");
    ASSERT_TRUE(test::WaitFor([&] { return dialog_->Found(); }));
    // Lets events still queued run before the picture is taken and the labels are read.
    QApplication::processEvents();
    Screenshot(dialog_.get(), "autodetect_found");
    EXPECT_TRUE(Text("LabDetectInfo").contains("- detekce dokončena -"));
    EXPECT_TRUE(Text("LbStatusIp").contains("OK!"));
    EXPECT_EQ(Text("LbTarget"), "Prohledávám:Adr:0 COM4  Baud:115200");
    ASSERT_TRUE(test::WaitFor([&] { return !dialog_->isVisible(); }));  // closed by itself
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    // Baud index 4 is 115200, the rate the unit answers at. Ports 1 to 3 take one try each, port 4
    // answers, and ports 5 and 6 are not tried although MaxPortNum allows them.
    EXPECT_EQ(Tries(), (std::vector<Try>{{'0', 1, 4}, {'0', 2, 4}, {'0', 3, 4}, {'0', 4, 4}}));
    EXPECT_EQ(ComPort, 4);
    EXPECT_EQ(Baud, 4);
    EXPECT_EQ(IpAdr, '0');
    EXPECT_EQ(CntAdr, '0');
    EXPECT_TRUE(dialog_->ConnectIfFound());
    EXPECT_TRUE(LinkReady);
    EXPECT_EQ(test::LogLines("Sys:AutoDetect"),
              (std::vector<std::string>{"Sys:AutoDetect Open", "Sys:AutoDetect Close (auto)", "Sys:AutoDetect Close"}));
}

TEST_F(AutoDetectDialogTest, CancelStopsTheSearchWithinOnePort)
{
    for (int com = 1; com <= 6; ++com)
        LinkToSilence(com);  // each port costs a full reply wait
    RGlob.MaxPortNum = 6;
    ComPort = 2;
    dialog_->Prepare();
    dialog_->show();
    // Two recorded tries show that the search is well under way, with ports still left to stop
    // before.
    ASSERT_TRUE(test::WaitFor([&] { return Tries().size() >= 2; }));
    QTest::keyClick(dialog_.get(), Qt::Key_Escape);
    const size_t atCancel = Tries().size();
    ASSERT_TRUE(test::WaitFor([&] { return !dialog_->Search().State().running; }));
    ASSERT_TRUE(test::WaitFor([&] { return dialog_->findChild<QWidget*>("SbtnOk")->isEnabled(); }));
    // One try may still start around the key press: with 2 counted at Cancel, at most 3 of the 6
    // ports are reached.
    EXPECT_LE(Tries().size(), atCancel + 1);
    EXPECT_TRUE(dialog_->isVisible());  // the first Cancel only stops
    EXPECT_TRUE(Text("LabDetectInfo").contains("- zastaveno uživatelem -"));
    for (const char* label : {"LbStatusIp", "LbStatusCnt", "LbStatusFreq"})
        EXPECT_TRUE(Text(label).contains("- zastaveno -")) << label;
    Screenshot(dialog_.get(), "autodetect_stopped");
    // With the search stopped, the same key now closes the dialog, which is why the log shows Halt
    // first and Cancel second.
    QTest::keyClick(dialog_.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_FALSE(dialog_->Found());
    EXPECT_EQ(ComPort, 2);  // nothing found, nothing changed
    EXPECT_FALSE(dialog_->ConnectIfFound());
    EXPECT_EQ(test::LogLines("Usr:"), (std::vector<std::string>{"Usr:Halt (btn)", "Usr:Cancel (btn)"}));
}

}  // namespace
}  // namespace mivora
