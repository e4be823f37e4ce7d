// Machining-time estimate benchmark (goal: 1 M lines in at most 0.3 s, off the window thread):
//  1. Time to estimate a program of N lines of 3-D finishing (short segments along a
//     surface) and of N lines of engraving (long lines with rapids), default settings.
//  2. The time left shown through a run on the simulated unit in which the feed override
//     is changed twice, against the time the run then still took.
// The accuracy of the estimate per kind of program at real time is printed by
// bench_estimate_accuracy; the machine tests (EstimateAccuracyTest) hold it on the simulator.
//
//   bench_estimate [--lines N] [--speed-only]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/default_config.h"
#include "core/machine_state.h"
#include "core/recording_bridge.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
#include "machine/estimate.h"
#include "nc/gcode_line.h"
#include "remaining_trace.h"
#include "support/sim_station.h"

namespace {

using namespace mivora;

constexpr double kFloorSeconds = 10;  // the last seconds of a run are held to an absolute error

RGcodeLine Move(int code, float x, float y, float z)
{
    return bench::Line(kCtG, code, {x, y, z});
}

// A program of `lines` moves to come, opened by its feed.
TGcodeData ProgramWithFeed(float feed, size_t lines)
{
    TGcodeData data;
    data.Allocate(lines + 1);
    RGcodeLine f;
    f.CType = kCtNone;
    f.Code = -1;
    f.F = feed;
    data.Append(f, "");
    return data;
}

TGcodeData Finishing(size_t lines)
{
    TGcodeData data = ProgramWithFeed(20, lines);
    for (size_t k = 0; k < lines; ++k) {
        const size_t row = k / 400, col = k % 400;
        const float x = 10 + (row % 2 ? 400 - col : col) * 0.25f;
        data.Append(Move(1, x, 10 + (row % 200) * 0.5f, -12 - 2 * std::sin(x / 3.0f)), "");
    }
    return data;
}

TGcodeData Engraving(size_t lines)
{
    TGcodeData data = ProgramWithFeed(30, lines);
    for (size_t k = 0; data.size() < lines + 1; ++k) {
        const float y = 10 + (k % 300) * 0.5f;
        data.Append(Move(0, 10, y, -10), "");
        data.Append(Move(1, 10, y, -12), "");
        data.Append(Move(1, 150, y, -12), "");
        data.Append(Move(0, 150, y, -10), "");
    }
    return data;
}

double Estimate(const char* name, const TGcodeData& program, ProgramEstimate& out)
{
    EstimateSetupPtr setup = CaptureEstimateSetup();
    const auto start = std::chrono::steady_clock::now();
    out = EstimateProgram(program, std::move(setup));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-10s %9zu lines  estimated in %6.3f s  (machining time %s)\n", name, program.size(), seconds,
                FormatDuration(out.total).c_str());
    return seconds;
}

// Runs of a program on the simulated unit (virtual clock) in which the feed override is
// raised to 130 % after a fifth of the run and to 160 % at its middle: the time left the
// station shows, against the time the run then still took with the override left as it
// was (three runs: none, the first and both changes, each judged from its last change).
double OverrideRun(const char* name, const TGcodeData& records)
{
    const auto program = std::make_shared<const TGcodeData>(records);
    const std::vector<OverrideKey> keys = {{0.2, true}, {0.5, true}};
    double worst = 0, runSeconds = 0;
    for (size_t changes = 0; changes <= keys.size(); ++changes) {
        sim::UnitOptions o;
        o.clock = sim::ClockMode::Virtual;
        o.virtualMsPerRequest = 1;
        // A busy unit is asked again at once: its time moves by the request.
        bench::SimStation station(o, [] { RGlob.ErrSleep = 0; });
        station.ConnectForCycle();
        ZmenaPosuvu = 30;
        VMax = {100, 100, 100};
        RecordingBridge bridge;
        const double estimate = EstimateProgram(*program, CaptureEstimateSetup()).total;
        const RemainingTrace trace =
            TraceRemainingTime(station.Unit(), estimate, {keys.begin(), keys.begin() + changes},
                               [&] { return SbtnRunClick(bridge, program); });
        worst = std::max(worst, trace.WorstError(kFloorSeconds));
        if (changes == 0)
            runSeconds = trace.end;
    }
    std::printf("%-10s %6zu lines  run %7.1f s  worst error of the time left %5.2f %%\n", name, records.size(),
                runSeconds, worst * 100);
    return worst;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is there
    size_t lines = 1000000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--lines") == 0)
            lines = std::strtoull(argv[i + 1], nullptr, 10);
    bool speedOnly = false;
    for (int i = 1; i < argc; ++i)
        speedOnly = speedOnly || std::strcmp(argv[i], "--speed-only") == 0;
    if (!speedOnly) {
        std::printf("time left through two feed override changes (the last %.0f s held to %.1f s):\n", kFloorSeconds,
                    kFloorSeconds * 0.02);
        const double finishingError = OverrideRun("finishing", Finishing(1600));
        const double worst = std::max(finishingError, OverrideRun("engraving", Engraving(24)));
        std::printf("goal within 2 %%: %s\n", worst <= 0.02 ? "met" : "NOT met");
    }
    InitDefaultCfg();
    UpdateDerivedMotion();
    MaxPulsu = 100000;
    ProgramEstimate finishing, engraving;
    const double a = Estimate("finishing", Finishing(lines), finishing);
    const double b = Estimate("engraving", Engraving(lines), engraving);
    std::printf("goal 1 M lines in <= 0.3 s: %s\n", std::max(a, b) * 1e6 / lines <= 0.3 ? "met" : "NOT met");
    return 0;
}
