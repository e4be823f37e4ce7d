// Machining-time estimate benchmark (goal: 1 M lines in at most 1 s, off the window thread):
//  1. Time to estimate a program of N lines of 3-D finishing (short segments along a
//     surface) and of N lines of engraving (long lines with rapids), default settings.
//  2. The remaining time at points of a run of the engraving program in which the feed
//     override is changed twice (100 % -> 150 % -> 70 %), against the time the rest of
//     the run takes at those overrides, estimated record by record.
// The accuracy against the simulated unit is printed by the machine tests
// (EstimateAccuracyTest), which run the cycle on the simulator.
//
//   bench_estimate [--lines N]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/default_config.h"
#include "core/machine_state.h"
#include "machine/estimate.h"
#include "nc/gcode_line.h"

namespace {

using namespace mivora;

RGcodeLine Move(int code, float x, float y, float z)
{
    RGcodeLine r;
    r.CType = kCtG;
    r.Code = code;
    r.XYZ = {x, y, z};
    return r;
}

TGcodeData Finishing(size_t lines)
{
    TGcodeData data;
    data.Allocate(lines + 1);
    RGcodeLine f;
    f.CType = kCtNone;
    f.Code = -1;
    f.F = 20;
    data.Append(f, "");
    for (size_t k = 0; k < lines; ++k) {
        const size_t row = k / 400, col = k % 400;
        const float x = 10 + (row % 2 ? 400 - col : col) * 0.25f;
        data.Append(Move(1, x, 10 + (row % 200) * 0.5f, -12 - 2 * std::sin(x / 3.0f)), "");
    }
    return data;
}

TGcodeData Engraving(size_t lines)
{
    TGcodeData data;
    data.Allocate(lines + 1);
    RGcodeLine f;
    f.CType = kCtNone;
    f.Code = -1;
    f.F = 30;
    data.Append(f, "");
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

// A run of the engraving program whose override changes twice: the remaining time the
// run shows at points of it, against a fresh estimate of the records left made at the
// override in force (what the rest takes if the operator leaves the override alone).
void OverrideRun(size_t lines)
{
    const TGcodeData program = Engraving(lines);
    const ProgramEstimate e = EstimateProgram(program, CaptureEstimateSetup(), CaptureEstimateSetup(2.0));
    const size_t n = e.recordEnd.size();
    const size_t change1 = n / 4 / 4 * 4 + 1, change2 = n / 2 / 4 * 4 + 1;
    const auto pct = [&](size_t i) { return i < change1 ? 100 : i < change2 ? 150 : 70; };
    // The run: each record as long as it takes at the override it runs at.
    const ProgramEstimate faster = EstimateProgram(program, CaptureEstimateSetup(1.5));
    const ProgramEstimate slower = EstimateProgram(program, CaptureEstimateSetup(0.7));
    std::vector<double> at(n + 1, 0);  // run time at the start of record i
    for (size_t i = 0; i < n; ++i) {
        const ProgramEstimate& r = pct(i) == 100 ? e : pct(i) == 150 ? faster : slower;
        at[i + 1] = at[i] + r.recordEnd[i] - (i ? r.recordEnd[i - 1] : 0);
    }
    RemainingTime remaining(std::make_shared<ProgramEstimate>(e), 0);
    std::printf("remaining time of %zu lines, feed override 100 %% -> 150 %% at record %zu -> 70 %% at %zu:\n", n,
                change1, change2);
    double worst = 0;
    const size_t step = n / 16 / 4 * 4;
    for (size_t i = 1; i < n; ++i) {
        const double left = remaining.Update(i, at[i], pct(i));
        if ((i - 1) % step != 0)
            continue;
        TGcodeData rest;
        rest.Allocate(n - i + 1);
        rest.Append(program[0], "");  // the feed
        for (size_t k = i; k < n; ++k)
            rest.Append(program[k], "");
        const double truth = EstimateProgram(rest, CaptureEstimateSetup(pct(i) / 100.0)).total;
        const double error = (left - truth) / truth;
        worst = std::max(worst, std::fabs(error));
        std::printf("  record %7zu override %3d %%  remaining %9.1f s  rest estimated anew %9.1f s  error %+6.2f %%\n",
                    i, pct(i), left, truth, error * 100);
    }
    std::printf("  worst error %.2f %%\n", worst * 100);
}

}  // namespace

int main(int argc, char** argv)
{
    size_t lines = 1000000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--lines") == 0)
            lines = std::strtoull(argv[i + 1], nullptr, 10);
    InitDefaultCfg();
    UpdateDerivedMotion();
    MaxPulsu = 100000;
    ProgramEstimate finishing, engraving;
    OverrideRun(20000);
    const double a = Estimate("finishing", Finishing(lines), finishing);
    const double b = Estimate("engraving", Engraving(lines), engraving);
    std::printf("goal 1 M lines in <= 1 s: %s\n", std::max(a, b) * 1e6 / lines <= 1.0 ? "met" : "NOT met");
    return 0;
}
