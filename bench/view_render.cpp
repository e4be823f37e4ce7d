// 3D view benchmark: for generated CAM-like programs, the upload of the loaded program's
// toolpaths to the GPU (window time over all its slices), the time per frame while the
// view turns, the full frame at rest, the longest single paint, and the GPU memory per
// line. Needs a display with OpenGL 3.3 (under Xvfb: Mesa's software renderer).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_view_render [--lines N ...] [--frames F]
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/default_config.h"
#include "core/machine_state.h"
#include "core/message_texts.h"
#include "nc/loader.h"
#include "nc/program_store.h"
#include "nc_program_generator.h"
#include "ui/view/toolpath_view.h"

namespace {

using namespace mivora;

// Blocks until the loading threads are done. OnTimer is called by hand because no timer drives the
// loader here, and it comes after Wait and before the error code is read.
bool Load(const std::string& file)
{
    LoaderSettings settings = LoaderSettings::FromMachine();
    // Keeps the writing of dumps out of the measured load time.
    settings.Dumps.On = false;
    TLoadData loader;
    if (!loader.Start(file, settings))
        return false;
    loader.Wait();
    loader.OnTimer();
    return loader.ErrCode() == 0;
}

// Two vertices make one line, so 10 vertices count as 5 lines. A tool listed twice in ToolOrder is
// counted twice.
int64_t DrawnLines(const NcProgram& program)
{
    int64_t vertices = 0;
    for (const uint8_t t : program.Toolpath.ToolOrder)
        for (const TLineList& list : program.Toolpath.ToolSegmentTable[t].Lines)
            vertices += list.PtCnt;
    return vertices / 2;
}

// One mouse move with the left button, applied by the view's zoom timer.
void Turn(ui::ToolpathView& view, int step)
{
    // The position follows from the step alone: step 30 puts the pointer at 430, 315.
    const QPointF to(400 + step, 300 + step / 2);
    QMouseEvent move(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    while (view.Camera().RotPending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Generates, loads and draws one program, then prints a single result line. The order matters: the
// first render includes the upload, the turning frames follow, and the frame at rest is timed only
// after the view has stopped moving.
void Measure(ui::ToolpathView& view, long lines, int frames, const std::string& dir)
{
    const std::string file = dir + "/bench_" + std::to_string(lines) + ".nc";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // loader opens it. Generating the text stays outside the load time.
    std::ofstream(file, std::ios::binary) << bench::NcProgramGenerator(7).Generate(lines);
    QElapsedTimer clock;
    clock.start();
    if (!Load(file)) {
        std::printf("%ld lines: load failed\n", lines);
        return;
    }
    const double loadSeconds = clock.nsecsElapsed() / 1e9;
    view.ZoomToProgram();
    const auto program = LoadedProgram();
    double longestPaint = 0;
    // Paints until the frame is complete: a large program is uploaded and drawn in slices.
    auto render = [&view, &longestPaint] {
        QImage image;
        // At least one paint is needed before FrameComplete can speak for the new frame.
        do {
            QElapsedTimer paint;
            paint.start();
            image = view.Grab();
            // Covers each paint of this program, upload slices included, and so shows how long the
            // window is blocked at most.
            longestPaint = std::max(longestPaint, paint.nsecsElapsed() / 1e9);
        } while (!view.FrameComplete());
        return image;
    };
    render();
    const double upload = view.LastUploadSeconds();
    const int64_t drawn = DrawnLines(*program);

    QPointF from(400, 300);
    // Starts the drag that the mouse moves in Turn continue.
    QMouseEvent press(QEvent::MouseButtonPress, from, view.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    double total = 0;
    double worst = 0;
    QImage turning;
    for (int f = 1; f <= frames; ++f) {
        Turn(view, f * 3);
        // Restarted after the turn has been applied, so waiting for the zoom timer is not part of
        // the frame time.
        clock.restart();
        turning = render();
        const double seconds = clock.nsecsElapsed() / 1e9;
        total += seconds;
        worst = std::max(worst, seconds);
    }
    // main keeps frames at 1 or more, so this never divides by zero.
    const double perFrame = total / frames;
    // At rest: the full frame with every line.
    while (view.Moving())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    clock.restart();
    const QImage rest = render();
    const double still = clock.nsecsElapsed() / 1e9;
    const QString artifacts = QCoreApplication::applicationDirPath() + "/../artifacts/";
    // QImage::save does not create missing folders.
    std::filesystem::create_directories(artifacts.toStdString());
    turning.save(artifacts + QString("bench_view_%1_turning.png").arg(lines));
    rest.save(artifacts + QString("bench_view_%1_rest.png").arg(lines));
    std::printf(
        "%8ld NC lines, %9lld drawn lines: load %.3f s (loading threads), upload %.3f s, "
        "frame while turning %.1f ms mean / %.1f ms worst (%.1f frames/s, every %lld. line), full frame at "
        "rest %.1f ms, longest paint %.1f ms, GPU %.1f MB = %.1f bytes per drawn line, %.1f per NC line\n",
        lines, static_cast<long long>(drawn), loadSeconds, upload, perFrame * 1e3, worst * 1e3, 1 / perFrame,
        static_cast<long long>(view.PreviewStep()), still * 1e3, longestPaint * 1e3, view.ToolpathGpuBytes() / 1e6,
        double(view.ToolpathGpuBytes()) / double(drawn), double(view.ToolpathGpuBytes()) / double(lines));
    std::filesystem::remove(file);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<long> lines;
    int frames = 30;
    // Options are read in pairs. --lines can be repeated to measure several sizes, and a last
    // option without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--lines") == 0)
            lines.push_back(std::atol(argv[i + 1]));
        else if (std::strcmp(argv[i], "--frames") == 0)
            frames = std::max(1, std::atoi(argv[i + 1]));
    }
    if (lines.empty())
        lines = {100000, 1000000};

    // Qt needs the application object before the first widget is created.
    QApplication app(argc, argv);
    InitCzech();
    RegisterLoaderDefaults();
    InitDefaultCfg();
    // Turn waits for this timer on each step, so a short interval keeps the run short.
    RGlob.ZoomTimInterval = 1;
    // The process number keeps runs at the same time out of each other's folder.
    const std::string dir = std::filesystem::temp_directory_path() / ("mivora-view-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    ui::ToolpathView view;
    view.ApplyViewCfg();
    view.resize(1280, 800);
    view.show();
    while (!view.isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    view.SetDirection(ViewDirection::Top);
    view.ZoomToLimits();
    // A paint before any program is loaded keeps the one-time start of OpenGL out of the
    // measurements.
    view.Grab();
    std::printf("Renderer: %s, view 1280 x 800, %d samples\n", qPrintable(view.Renderer()), view.SamplesPerPixel());

    for (const long n : lines)
        Measure(view, n, frames, dir);
    std::filesystem::remove_all(dir);
    return 0;
}
