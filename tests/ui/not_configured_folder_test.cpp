// A program folder made from the shipped files holds no machine's settings: the window
// says so at start-up and leaves the machine alone until the operator has confirmed the
// settings once; connecting by hand stays possible.
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "config_test_support.h"
#include "core/machine_state.h"
#include "core/program_dir_setup.h"
#include "link/transport.h"
#include "main_window_fixture.h"
#include "ui/config/config_dialog.h"

namespace mivora::test {
namespace {

// The temporary stream closes at the end of the statement, so the mark is on disk before a window
// or dialog looks for it.
void MarkNotConfigured(const std::filesystem::path& dir)
{
    std::ofstream(dir / kNotConfiguredMark) << "made from the shipped files\n";
}

using NotConfiguredStartup = MainWindowTest;

TEST_F(NotConfiguredStartup, SaysSoAndNeitherConnectsNorReferencesUntilTheOperatorConnects)
{
    ServeUnit();
    MarkNotConfigured(dir_);
    // With these settings a start would reference the machine without asking, so the checks below
    // show the mark holding it back. The mark therefore has to be in place before Start.
    Start([] {
        RGlob.OnStartRefer = true;
        RGlob.OnStartReferAsk = false;
    });
    const auto messages = presenter_->Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().Type, TMsgType::mtWarning);
    // A search from position 0 that must also match at 0 is a starts-with test, so the text after
    // the folder's path is left open.
    EXPECT_EQ(messages.back().Text.rfind("Stroj ještě není nastaven: složka programu " + dir_.string(), 0), 0u)
        << messages.back().Text;
    EXPECT_FALSE(LinkReady);
    EXPECT_FALSE(Timer("TimerPortupdt")->isActive());  // it would connect by itself
    EXPECT_FALSE(Timer("IntTimer")->isActive());
    EXPECT_TRUE(LogLines("Sys:Auto machine ref.").empty());
    EXPECT_NE(RStatus.RefStatus, 2);
    EXPECT_EQ(LogLines("Sys:System init End").size(), 1u);

    QTest::mouseClick(Button("SbtnConnect"), Qt::LeftButton);
    EXPECT_TRUE(LinkReady);
}

class NotConfiguredSettings : public ConfigUiTest {
protected:
    void SetUp() override
    {
        ConfigUiTest::SetUp();
        MarkNotConfigured(dir_);
        dialog_ = std::make_unique<ui::TAndConfigDialog>();
        dialog_->Prepare();
        dialog_->show();
    }
    // A step that failed early can leave the dialog open, so it is rejected first, then destroyed
    // before the base fixture it was built on is taken down.
    void TearDown() override
    {
        if (dialog_->isVisible())
            dialog_->reject();
        dialog_.reset();
        ConfigUiTest::TearDown();
    }
    std::unique_ptr<ui::TAndConfigDialog> dialog_;
};

// Cancel is tried first because OK removes the mark. The click closed the dialog, so the same
// object is prepared and shown again for the second half.
TEST_F(NotConfiguredSettings, OkConfirmsTheMachinesSettingsCancelDoesNot)
{
    QTest::mouseClick(dialog_->findChild<QWidget*>("SbtnCancel"), Qt::LeftButton);
    EXPECT_TRUE(ProgramDirNotConfigured(dir_.string()));

    dialog_->Prepare();
    dialog_->show();
    QTest::mouseClick(dialog_->findChild<QWidget*>("SbtnOk"), Qt::LeftButton);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_FALSE(ProgramDirNotConfigured(dir_.string()));
}

}  // namespace
}  // namespace mivora::test
