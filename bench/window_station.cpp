// The station's window against the simulated unit (kpxsim in its own process, as the
// operator runs it): time from the window's creation to "Sys:System init End", the CPU
// the idle station takes with only its timers running, and the longest gap between two
// ticks of a window timer while a 1 M-line program loads and is handed over.
//
//   bench_window_station [--lines N] [--idle-seconds S]
#include <sys/resource.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/com_ports.h"
#include "core/machine_state.h"
#include "core/program_dir.h"
#include "core/program_start.h"
#include "link/serial_port.h"
#include "machine/station.h"
#include "nc/loader.h"
#include "nc_program_generator.h"
#include "ui/main_window.h"
#include "ui/station_start.h"

using namespace mivora;

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto sec = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return sec(usage.ru_utime) + sec(usage.ru_stime);
}

// A program folder whose parameter file connects to COM1 without searching.
void WriteSettings(const std::filesystem::path& dir)
{
    StartProgram(dir.string());
    StationCreate();
    ComPort = 1;
    AutoSearch = false;
    MachineParamSave(RGlob.CfgFileName);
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

    // Start-up.
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<ui::TMain> main = ui::CreateStationWindows();
    main->resize(1920, 1080);
    main->show();
    if (!QTest::qWaitFor([&] { return main->InitDone(); }, 20000) || !LinkReady) {
        std::fprintf(stderr, "the station did not start against kpxsim\n");
        return 1;
    }
    std::printf("window start to \"Sys:System init End\": %.1f ms\n", clock.nsecsElapsed() / 1e6);

    // Idle: only the window's timers run (input polling over the link, position, blinking).
    const double cpu0 = CpuSeconds();
    clock.restart();
    QTest::qWait(static_cast<int>(idleSeconds * 1000));
    const double share = (CpuSeconds() - cpu0) / (clock.nsecsElapsed() / 1e9);
    std::printf("idle station CPU (timers only): %.2f %% of one core\n", share * 100);

    // A large load: the loading threads work while the window's timers keep ticking; the
    // hand-over of the finished program runs on the window thread.
    const std::string file = (dir / "big.nc").string();
    std::ofstream(file, std::ios::binary) << bench::NcProgramGenerator().Generate(lines);
    qint64 longest = 0;
    QElapsedTimer gap;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed());
        gap.restart();
    });
    TLoadData loader;
    clock.restart();
    gap.start();
    tick.start();
    loader.Start(file);
    if (!QTest::qWaitFor([&] { return !loader.Running(); }, 600000)) {
        std::fprintf(stderr, "the load did not end\n");
        return 1;
    }
    loader.OnTimer();
    main->ProgramLoaded();
    QTest::qWait(30);
    tick.stop();
    std::printf("load of %ld lines: %.0f ms, error code %d; longest gap between window timer ticks: %.1f ms\n", lines,
                clock.nsecsElapsed() / 1e6, loader.ErrCode(), longest / 1e6);

    main->close();
    main.reset();
    ComClose();
    sim.closeWriteChannel();
    sim.waitForFinished(3000);
    std::filesystem::remove_all(dir);
    return 0;
}
