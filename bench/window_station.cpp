// The station's window against the simulated unit (kpxsim in its own process, as the
// operator runs it): time from the window's creation to "Sys:System init End", the CPU
// the idle station takes with only its timers running, and the window thread's longest
// stall (the longest gap between two ticks of a window timer) while a program of N lines
// loads through the load dialog, until the view shows it and is idle, and how much of the
// longest gap the window thread spent working itself.
//
//   bench_window_station [--lines N] [--idle-seconds S] [--dumps 0|1]
#include <sys/resource.h>
#include <time.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "config/extra_settings.h"
#include "core/com_ports.h"
#include "core/machine_state.h"
#include "core/program_dir.h"
#include "core/program_start.h"
#include "link/serial_port.h"
#include "machine/station.h"
#include "nc/gcode_config.h"
#include "nc/program_store.h"
#include "nc_program_generator.h"
#include "ui/main_window.h"
#include "ui/station_dialogs.h"
#include "ui/station_start.h"
#include "ui/view/toolpath_view.h"

using namespace mivora;

namespace {

// CPU time of the calling thread, ms.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto sec = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return sec(usage.ru_utime) + sec(usage.ru_stime);
}

// A program folder whose parameter file connects to COM1 without searching, referencing
// or asking for updates, and closes the load dialog by itself; the dialect file and the
// styles are there.
// Each of these would otherwise open a message that waits for an operator.
void WriteSettings(const std::filesystem::path& dir)
{
    StartProgram(dir.string());
    StationCreate();
    ComPort = 1;
    AutoSearch = false;
    RGlob.OnStartRefer = false;
    RGlob.CheckUpdates = false;
    RGlob.AutoClose = true;
    RGlob.AutoCloseDelay = 0.2;
    MachineParamSave(RGlob.CfgFileName);
    std::ofstream(dir / GcodeConfigFileName, std::ios::binary) << GcodeConfigText(RConfig{});
    // The looks installed beside the station: without them the window is drawn in the
    // toolkit's plain style, which the operator never sees.
    std::filesystem::copy(std::filesystem::path(ExecutableDir()) / "Styles", dir / "Styles");
}

// A modal message would wait for an operator who is not there: name it and give up.
void FailOnModalMessage(QTimer& watch)
{
    watch.setInterval(200);
    QObject::connect(&watch, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() == "LoadDataDialog")
            return;
        QString text = modal->windowTitle();
        for (const QPlainTextEdit* memo : modal->findChildren<QPlainTextEdit*>())
            text += " | " + memo->toPlainText();
        std::fprintf(stderr, "a modal window stops the bench: %s\n", qPrintable(text));
        std::_Exit(1);
    });
    watch.start();
}

// Runs the window's event loop until `done` holds or `ms` have passed. The station's own
// loop never sleeps while events are due; the test library's wait sleeps 10 ms between its
// rounds, which would count as stalls of the window.
bool RunUntil(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

void RunFor(int ms)
{
    RunUntil([] { return false; }, ms);
}

long Option(int argc, char** argv, const char* name, long fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == name)
            return std::atol(argv[i + 1]);
    return fallback;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const long lines = Option(argc, argv, "--lines", 1000000);
    const long idleSeconds = Option(argc, argv, "--idle-seconds", 5);

    char pattern[] = "/tmp/mivora-bench-window-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::filesystem::path dir = pattern;
    std::filesystem::create_directories(dir / "Logs");

    QProcess sim;
    sim.start(QString::fromStdString(ExecutableDir() + "/kpxsim"),
              {"--com", "1", "--program-dir", QString::fromStdString(dir.string())});
    if (!sim.waitForStarted() || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "kpxsim did not start\n");
        return 1;
    }
    WriteSettings(dir);
    QTimer watch;
    FailOnModalMessage(watch);

    // Start-up.
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<ui::TMain> main = ui::CreateStationWindows();
    main->resize(1920, 1080);
    main->show();
    if (!RunUntil([&] { return main->InitDone(); }, 20000) || !LinkReady) {
        std::fprintf(stderr, "the station did not start against kpxsim\n");
        return 1;
    }
    std::printf("window start to \"Sys:System init End\": %.1f ms\n", clock.nsecsElapsed() / 1e6);

    // Idle: only the window's timers run (input polling over the link, position, blinking).
    const double cpu0 = CpuSeconds();
    clock.restart();
    RunFor(static_cast<int>(idleSeconds * 1000));
    const double share = (CpuSeconds() - cpu0) / (clock.nsecsElapsed() / 1e9);
    std::printf("idle station CPU (timers only): %.2f %% of one core\n", share * 100);

    // One repaint of the view, the program still empty: what every frame costs the window.
    if (main->View()) {
        QElapsedTimer paint;
        double worst = 0;
        for (int i = 0; i < 5; ++i) {
            main->View()->update();
            paint.start();
            QCoreApplication::processEvents();
            worst = std::max(worst, paint.nsecsElapsed() / 1e6);
            RunFor(50);
        }
        std::printf("one repaint of the idle view: %.1f ms (worst of 5)\n", worst);
    }

    // A large load through the load dialog: the loading threads work while the window's
    // timers keep ticking; the hand-over, the dialog's closing and the view's upload of the
    // new program run on the window thread.
    // With the dumps on (the station's default), the view dump is written while the window
    // takes the new program.
    DumpFiles = Option(argc, argv, "--dumps", 0) != 0;
    const std::string file = (dir / "big.nc").string();
    std::ofstream(file, std::ios::binary) << bench::NcProgramGenerator().Generate(lines);
    ui::ToolpathView* view = main->View();
    std::vector<std::pair<qint64, qint64>> stalls;  // length and start, ns
    QElapsedTimer gap;
    // The window thread's own work in a gap: the rest of a longer gap it waited for the
    // renderer's threads, the X server or a core (the loading threads, other processes).
    double ownCpuMs = 0;
    double cpuAtTick = ThreadCpuMs();
    // A fine timer: a gap between its ticks is the time the window thread was held.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        stalls.emplace_back(gap.nsecsElapsed(), clock.nsecsElapsed() - gap.nsecsElapsed());
        gap.restart();
        const double cpu = ThreadCpuMs();
        ownCpuMs = std::max(ownCpuMs, cpu - cpuAtTick);
        cpuAtTick = cpu;
    });
    clock.restart();
    gap.start();
    tick.start();
    const bool loaded = ui::ExecLoadDialog(main.get(), QString::fromStdString(file));
    const double dialogMs = clock.nsecsElapsed() / 1e6;
    const auto shown = [&] { return !view || (view->Shows(LoadedProgram().get()) && view->Idle()); };
    if (!loaded || !RunUntil(shown, 600000)) {
        std::fprintf(stderr, "the program was not loaded and shown\n");
        return 1;
    }
    const double shownMs = clock.nsecsElapsed() / 1e6;
    RunFor(50);
    tick.stop();
    std::sort(stalls.rbegin(), stalls.rend());
    stalls.resize(std::min<size_t>(stalls.size(), 5));
    std::printf(
        "%ld lines: dialog closed after %.0f ms, view idle with the program after %.0f ms; window thread's "
        "longest stall: %.1f ms\n",
        lines, dialogMs, shownMs, stalls.empty() ? 0.0 : stalls.front().first / 1e6);
    std::printf("  longest stalls (ms, starting at ms after the load began):");
    for (const auto& [length, at] : stalls)
        std::printf(" %.1f at %.0f;", length / 1e6, at / 1e6);
    std::printf("\n  the most CPU time the window thread itself took between two ticks: %.1f ms\n", ownCpuMs);
    const double longest = stalls.empty() ? 0.0 : stalls.front().first / 1e6;
    std::printf("goal: longest stall of the window thread at most 20 ms: %.1f ms %s\n", longest,
                longest <= 20 ? "met" : "NOT met");

    main->close();
    main.reset();
    ComClose();
    sim.closeWriteChannel();
    sim.waitForFinished(3000);
    std::filesystem::remove_all(dir);
    return 0;
}
