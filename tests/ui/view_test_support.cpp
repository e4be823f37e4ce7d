/*
 * Sets up global station state, feeds a program text through the real loader, and drives a
 * toolpath view so that tests can probe the pixels it draws. The station and the loaded program
 * are shared by the whole process, so a test resets them before it loads. Rendering returns a
 * plain image, which the pixel search scans with one of the colour tests as its predicate.
 */
#include "view_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "config/default_config.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_texts.h"
#include "nc/loader.h"
#include "nc/program_store.h"

namespace mivora::test {

void StationDefaults()
{
    ResetMachineState();
    TLog::Reset();
    InitCzech();
    RegisterLoaderDefaults();
    InitDefaultCfg();
    // An empty program, not a null pointer, replaces whatever an earlier test loaded.
    SetLoadedProgram(std::make_shared<const NcProgram>());
}

bool LoadProgramText(const std::string& text)
{
    // The process id keeps test processes running at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("mivora-view-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "program.nc";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // loader opens it.
    std::ofstream(file, std::ios::binary) << text;
    LoaderSettings settings = LoaderSettings::FromMachine();
    settings.Dumps.On = false;
    TLoadData loader;
    if (!loader.Start(file.string(), settings))
        return false;
    loader.Wait();
    loader.OnTimer();
    std::filesystem::remove_all(dir);
    // EXPECT does not stop the test, so callers must still check the returned bool.
    EXPECT_EQ(loader.ErrCode(), 0) << "tool " << loader.ErrTmp();
    return loader.ErrCode() == 0;
}

void ShowView(ui::ToolpathView& view)
{
    view.resize(800, 600);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
}

QImage Render(ui::ToolpathView& view, const std::string& name)
{
    // A large program is uploaded and drawn over several paints.
    QImage image = view.Grab();
    // The cap ends the loop if the frame never completes; the last grab is then returned.
    for (int paint = 0; paint < 100000 && !view.FrameComplete(); ++paint)
        image = view.Grab();
    if (!name.empty()) {
        const std::filesystem::path dir = std::filesystem::path(MIVORA_BIN_DIR).parent_path() / "artifacts";
        std::filesystem::create_directories(dir);
        image.save(QString::fromStdString((dir / (name + ".png")).string()));
    }
    return image;
}

bool AnyPixelNear(const QImage& image, QPointF at, int radius, const std::function<bool(QColor)>& test)
{
    // Searches a square, not a circle: (10.6, 4.2) with radius 1 covers x 10 to 12 and y 3 to 5.
    const int cx = static_cast<int>(std::lround(at.x()));
    const int cy = static_cast<int>(std::lround(at.y()));
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (image.valid(x, y) && test(image.pixelColor(x, y)))
                return true;
    return false;
}

// Lines are one pixel wide and multisampled, so their pixels are the colour at part strength.
bool IsRed(QColor c)
{
    return c.red() > 90 && c.green() < 50 && c.blue() < 50;
}

bool IsYellow(QColor c)
{
    // Red and green must be close: (200, 170, 0) passes, (200, 150, 0) does not.
    return c.red() > 90 && c.green() > 90 && c.blue() < 50 && std::abs(c.red() - c.green()) < 40;
}

bool IsMagenta(QColor c)
{
    return c.red() > 90 && c.blue() > 90 && c.green() < 50;
}

bool IsCyan(QColor c)
{
    // Stricter than the other probes: cyan at half strength, about 128, fails.
    return c.green() > 150 && c.blue() > 150 && c.red() < 60;
}

}  // namespace mivora::test
