// `mivora --screenshot --program FILE`: the picture is taken whatever the loader says, a
// refused program's message is in it, and the run ends with its code instead of waiting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "core/machine_state.h"
#include "core/message_port.h"
#include "main_window_fixture.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/message_presenter.h"
#include "ui/screenshot_run.h"

namespace mivora::test {
namespace {

struct ScreenshotCase {
    const char* name;
    const char* program;
    int exitCode;
    bool messageInPicture;
};

class ScreenshotRunTest : public MainWindowTest, public testing::WithParamInterface<ScreenshotCase> {};

// Pixels of `picture` that differ from the window drawn alone.
int PixelsOverTheWindow(const QImage& picture, const QImage& window)
{
    int differ = 0;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            differ += picture.pixel(x, y) != window.pixel(x, y);
    return differ;
}

TEST_P(ScreenshotRunTest, RendersTheScreenAndEndsWithTheLoadsCode)
{
    ServeUnit();
    Start([] { RGlob.CheckUpdates = false; });  // its answer would be a message of its own
    // The station's own messages: a refusal waits for an answer as at the station.
    SetMsgPresenter(std::make_shared<ui::MessagePresenter>(main_.get()));
    const std::string program = WriteProgram("program.nc", GetParam().program);
    const QString file = QString::fromStdString((dir_ / "screen.png").string());

    int code = -1;
    ui::ScheduleScreenshot(*main_, file, QString::fromStdString(program), [&](int c) { code = c; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return code != -1; }, 20000)) << "the run ends by itself";
    EXPECT_EQ(code, GetParam().exitCode);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no message is left waiting";

    const QImage picture(file);
    ASSERT_FALSE(picture.isNull());
    const QImage window = main_->grab().toImage().convertToFormat(picture.format());
    ASSERT_EQ(picture.size(), window.size());
    const int over = PixelsOverTheWindow(picture, window);
    if (GetParam().messageInPicture)
        EXPECT_GT(over, 500) << "the refusal's message is drawn over the window";
    else
        EXPECT_LT(over, 500);
    picture.save(QString(MIVORA_BIN_DIR) + "/../artifacts/screenshot_" + GetParam().name + ".png");
}

INSTANTIATE_TEST_SUITE_P(Programs, ScreenshotRunTest,
                         testing::Values(ScreenshotCase{"loaded", "T1\nM6\nG0 X10 Y10 Z-1\nG1 X20 F100\n", 0, false},
                                         ScreenshotCase{"refused", "G0 X10 Y10 Z-1\nT1\nM6\n", 1, true}),
                         [](const testing::TestParamInfo<ScreenshotCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace mivora::test
