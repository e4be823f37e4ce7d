// Every screen of the station in every style and at the two screen sizes of the stations:
// the texts are readable against what they are drawn on and none is cut.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "core/machine_state.h"
#include "core/message_port.h"
#include "gui_test_util.h"
#include "main_window_fixture.h"
#include "screen_check.h"
#include "ui/config/config_dialog.h"
#include "ui/cycle_panel.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/machine/jog_dialog.h"
#include "ui/message_presenter.h"
#include "ui/station_dialogs.h"
#include "ui/station_start.h"
#include "ui/status_indicator.h"

namespace mivora::test {
namespace {

struct ScreenCase {
    const char* style;
    int width, height;
};

std::string CaseName(const testing::TestParamInfo<ScreenCase>& info)
{
    return std::string(info.param.style) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
}

// Colour pairs the station fixes itself, each kept on a background where it reads (their
// ratios are checked all the same): none today.
const QStringList kFixedPairs = {};

class ScreenCheckTest : public MainWindowTest, public testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ServeUnit();
        Start([this] {
            RGlob.CheckUpdates = false;
            std::filesystem::copy(MIVORA_SOURCE_DIR "/data/Styles", dir_ / "Styles",
                                  std::filesystem::copy_options::recursive);
        });
        ASSERT_TRUE(ui::LoadStyle(GetParam().style));
        main_->resize(GetParam().width, GetParam().height);
        const std::string file =
            WriteProgram("cut.nc", "(Drazka)\nT1 (Freza 3 mm)\nM6\nS10000 M3\nG0 X10 Y10 Z-1\nF2\nG1 X120 Y10 Z-1\n");
        ASSERT_TRUE(ui::LoadProgramNow(*main_, QString::fromStdString(file)));
        QTest::qWait(100);
    }
    void TearDown() override
    {
        ui::LoadStyle("default");
        MainWindowTest::TearDown();
    }

    // Checks `window` as it is drawn now; the picture is kept as <what>_<case>.png.
    void Check(QWidget* window, const QString& what)
    {
        QTest::qWait(30);
        const QString name = what + "_" + QString::fromStdString(CaseName({GetParam(), 0}));
        SaveScreenshot(window, "screen_" + name);
        const QStringList low = LowContrastTexts(window, kFixedPairs);
        EXPECT_TRUE(low.isEmpty()) << name.toStdString() << " low contrast:\n  " << low.join("\n  ").toStdString();
        const QStringList cut = CutTexts(window);
        EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << " cut:\n  " << cut.join("\n  ").toStdString();
    }

    // Opens a modal window with `open` and checks it; `close` then closes it.
    void CheckModal(const QString& what, const std::function<void()>& open,
                    const std::function<void(QWidget*)>& inside = {})
    {
        bool checked = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr) << what.toStdString();
            if (GetParam().width < modal->width() || GetParam().height < modal->height())
                ADD_FAILURE() << what.toStdString() << " is larger than the screen";
            if (inside)
                inside(modal);
            Check(modal, what);
            checked = true;
            QTest::keyClick(modal, Qt::Key_Escape);
            if (modal->isVisible())
                qobject_cast<QDialog*>(modal)->reject();
        });
        open();
        EXPECT_TRUE(checked);
    }
};

TEST_P(ScreenCheckTest, MainWindowPanelsAreReadableAndUncut)
{
    Check(main_.get(), "main_idle");
    main_->CycleStart(100);
    main_->Cycle().ShowDwell("Prodleva:   2.000");
    // Every lamp of the panel at once, the ones that take turns included.
    for (QWidget* lamp : main_->Cycle().findChildren<ui::StatusIndicator*>())
        lamp->show();
    Check(main_.get(), "main_cycle");
    main_->ShowIntr("Přerušení", "Uživatel (STOP)");
    Check(main_.get(), "main_interruption");
    main_->Closeintr();
    main_->CycleEnd();
}

TEST_P(ScreenCheckTest, DialogsAreReadableAndUncut)
{
    CheckModal("jog", [&] { ui::ExecJogDialog(main_.get()); });
    SetMsgPresenter(std::make_shared<ui::MessagePresenter>(main_.get()));
    CheckModal("message", [] { ShowMsgDialog("Referovat stroj?", TMsgType::mtQuestion, 26); });
    CheckModal("tool_table", [&] { ui::ExecToolTableDialog(main_.get()); });
    for (int page = 0; page < 6; ++page)
        CheckModal(
            QString("config_page%1").arg(page), [&] { ui::ExecConfigDialog(main_.get()); },
            [page](QWidget* dialog) {
                if (auto* config = qobject_cast<ui::TAndConfigDialog*>(dialog))
                    config->ShowPage(page);
            });
}

INSTANTIATE_TEST_SUITE_P(StylesAndScreens, ScreenCheckTest,
                         testing::Values(ScreenCase{"default", 1280, 800}, ScreenCase{"default", 1920, 1080},
                                         ScreenCase{"dark", 1280, 800}, ScreenCase{"dark", 1920, 1080}),
                         CaseName);

}  // namespace
}  // namespace mivora::test
