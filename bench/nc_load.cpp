// Load benchmark: the whole NC load (read, counting pass, filling pass, analysis, display
// buffers) of generated CAM-like programs, with the dump files off and on. Every run is a
// child process of its own, so its peak memory is that of one load; the runs of the two
// modes take turns, and the median (and the best) of them is printed with the goals.
// A load's time runs until its result is published, as the window sees it; the view dump
// is written after that, and the time until every dump file is in place is printed too.
//
//   bench_nc_load [--lines N ...] [--dir DIR] [--dumps off|on] [--threads N (0: one per core)]
//                 [--runs N]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_texts.h"
#include "nc/gcode_config.h"
#include "nc/loader.h"
#include "nc_program_generator.h"

namespace {

using namespace mivora;

struct Figures {
    double Seconds = 0;
    double DumpedSeconds = 0;  // until the loading threads have ended
    long Records = 0;
    long Vertices = 0;
    int ErrCode = -1;
};

LoaderSettings BenchSettings(const std::string& dir, bool dumps, int threads)
{
    ParserSettings parser;
    parser.InputFiltr = 0.001;
    parser.CycleName = CycleName;
    LoaderSettings s;
    s.Parser = parser;
    s.Toolpath.ViewOsOut = 0.01;
    s.Toolpath.ViewSegmentLength = 10000;
    s.Dumps = {dumps, dir};
    s.Toolpath.Threads = threads;
    return s;
}

Figures LoadOnce(const std::string& file, const std::string& dir, bool dumps, int threads)
{
    Figures f;
    TLoadData loader;
    const auto start = std::chrono::steady_clock::now();
    loader.Start(file, BenchSettings(dir, dumps, threads));
    while (loader.ErrCode() == kLoadRunning)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    f.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    loader.Wait();
    f.DumpedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    loader.OnTimer();
    f.ErrCode = loader.ErrCode();
    if (auto program = loader.Result()) {
        f.Records = static_cast<long>(program->GcodeData.size());
        for (const TToolSegments& tool : program->Toolpath.ToolSegmentTable)
            f.Vertices += static_cast<long>(tool.Lines[kWorkFeed].PtCnt + tool.Lines[kRapidFeed].PtCnt);
    }
    return f;
}

// Runs fn in a child process; returns its figures and its peak resident memory in bytes.
template <typename Fn>
bool InChild(Fn fn, Figures& figures, long& peakBytes)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
        const Figures f = fn();
        const ssize_t written = write(pipeFd[1], &f, sizeof f);
        _exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
    }
    close(pipeFd[1]);
    const bool got = read(pipeFd[0], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
    close(pipeFd[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    peakBytes = usage.ru_maxrss * 1024L;
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The goals: time of 1 M lines with the dumps off, by cores; dumps on against off; memory.
constexpr double kGoalSeconds8Cores = 0.3;
constexpr double kGoalSeconds2Cores = 0.6;
constexpr double kGoalDumpsRatio = 1.5;
constexpr double kGoalBytesPerLine = 100;

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Mode {
    bool Dumps = false;
    std::vector<double> Seconds;
    std::vector<double> DumpedSeconds;
    long PeakBytes = 0;
    Figures Last;

    double Median() const { return MedianOf(Seconds); }
    double Best() const { return *std::min_element(Seconds.begin(), Seconds.end()); }
};

const char* Verdict(bool met)
{
    return met ? "met" : "NOT met";
}

int main(int argc, char** argv)
{
    std::vector<long> sizes;
    std::vector<bool> dumpModes = {false, true};
    int threads = 0;
    int runs = 3;
    std::string dir = (std::filesystem::temp_directory_path() / "mivora-nc-bench").string();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--lines") && i + 1 < argc)
            sizes.push_back(std::atol(argv[++i]));
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
            dir = argv[++i];
        else if (!std::strcmp(argv[i], "--dumps") && i + 1 < argc)
            dumpModes = {!std::strcmp(argv[++i], "on")};
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    if (sizes.empty())
        sizes = {100000, 1000000};
    std::filesystem::create_directories(dir);
    InitCzech();

    cpu_set_t cores;
    const int coreCount = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
    Figures idle;
    long baseline = 0;
    InChild([] { return Figures{}; }, idle, baseline);
    std::printf("cores: %d, runs per figure: %d (median, best in brackets)\n", coreCount, runs);
    std::printf("peak memory of the process without a load: %.1f MB\n", baseline / 1e6);
    std::printf("%9s %6s %9s %10s %8s %8s %9s %10s %10s %11s %10s\n", "lines", "dumps", "records", "vertices", "time s",
                "(best)", "s per 1M", "peak MB", "bytes/line", "(over idle)", "dumped s");
    for (const long lines : sizes) {
        const std::string file = dir + "/bench-" + std::to_string(lines) + ".nc";
        {
            std::ofstream out(file, std::ios::binary);
            out << bench::NcProgramGenerator(42).Generate(lines);
        }
        std::vector<Mode> modes;
        for (const bool dumps : dumpModes)
            modes.push_back({dumps, {}, {}, 0, {}});
        for (int run = 0; run < runs; ++run) {
            for (Mode& mode : modes) {
                Figures f;
                long peak = 0;
                if (!InChild([&] { return LoadOnce(file, dir, mode.Dumps, threads); }, f, peak) || f.ErrCode != 0) {
                    std::printf("%9ld load failed (code %d)\n", lines, f.ErrCode);
                    return 1;
                }
                mode.Seconds.push_back(f.Seconds);
                mode.DumpedSeconds.push_back(f.DumpedSeconds);
                mode.PeakBytes = std::max(mode.PeakBytes, peak);
                mode.Last = f;
            }
        }
        for (const Mode& mode : modes) {
            std::printf("%9ld %6s %9ld %10ld %8.3f %8.3f %9.3f %10.1f %10.0f %11.0f %10.3f\n", lines,
                        mode.Dumps ? "on" : "off", mode.Last.Records, mode.Last.Vertices, mode.Median(), mode.Best(),
                        mode.Median() * 1e6 / static_cast<double>(lines), mode.PeakBytes / 1e6,
                        static_cast<double>(mode.PeakBytes) / lines,
                        static_cast<double>(mode.PeakBytes - baseline) / lines, MedianOf(mode.DumpedSeconds));
        }
        if (lines != 1000000 || modes.size() != 2)
            continue;
        const double off = modes[0].Median();
        const double goal = coreCount <= 2 ? kGoalSeconds2Cores : kGoalSeconds8Cores;
        const double bytes = static_cast<double>(modes[0].PeakBytes) / lines;
        std::printf("goal: 1 M lines, dumps off, %d cores: %.3f s (at most %.1f s) %s\n", coreCount, off, goal,
                    Verdict(off <= goal));
        std::printf("goal: dumps on / off: %.2f (at most %.1f) %s\n", modes[1].Median() / off, kGoalDumpsRatio,
                    Verdict(modes[1].Median() <= kGoalDumpsRatio * off));
        std::printf("every dump file in place after %.3f s (%.2f x dumps off)\n", MedianOf(modes[1].DumpedSeconds),
                    MedianOf(modes[1].DumpedSeconds) / off);
        std::printf("goal: peak memory, dumps off: %.0f bytes/line (at most %.0f) %s\n", bytes, kGoalBytesPerLine,
                    Verdict(bytes <= kGoalBytesPerLine));
    }
    return 0;
}
