// Accuracy of the machining-time estimate per kind of program: each program run by the
// cycle on the simulated unit, at real time (default) and on the instant clock, against
// the estimate made from the same settings (goal: within 2 % each at real time). Dwells
// of the spindle 0 and the operator's tool-change time taken out, as the estimate's own
// part of those is exact.
//
//   bench_estimate_accuracy [--instant-only]
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "config/extra_settings.h"
#include "core/machine_state.h"
#include "core/recording_bridge.h"
#include "machine/cycle_control.h"
#include "machine/estimate.h"
#include "machine/interruption.h"
#include "nc/gcode_line.h"
#include "support/sim_station.h"

namespace {

using namespace mivora;
using bench::Line;

using Records = std::vector<RGcodeLine>;

// Only F is set and the rest keeps its defaults; each program puts such a record ahead of its
// first feed move.
RGcodeLine Feed(double f)
{
    RGcodeLine r;
    r.F = f;
    return r;
}

// The x field carries the code's argument: 0.5 for the G4 in Dwells, 12000 for the spindle record
// in MCodeWaits. Codes without one keep the default.
RGcodeLine Code(int32_t type, int32_t code, double x = -9999.0)
{
    RGcodeLine r;
    r.CType = type;
    r.Code = code;
    r.XYZ.x = static_cast<float>(x);
    return r;
}

// The centre is given in absolute coordinates, not as an offset from the start: Arcs passes the
// same centre for both halves of a circle.
RGcodeLine ArcTo(bool cw, Osy end, Osy centre)
{
    RGcodeLine r = Line(kCtG, cw ? 2 : 3, end);
    r.IJK = centre;
    return r;
}

Records ShortSegments()
{
    Records p = {Feed(25), Line(kCtG, 0, {40, 40, -10})};
    for (int row = 0; row < 6; ++row)
        for (int k = 0; k <= 200; ++k) {
            // Odd rows run backwards, so a row starts at the x where the last one ended: row 0
            // ends at 40 + 200 * 0.2 = 80 and row 1 begins there, stepping only 0.5 in y.
            const float x = 40 + (row % 2 ? 200 - k : k) * 0.2f;
            p.push_back(Line(kCtG, 1, {x, 40 + row * 0.5f, float(-12 - 2 * std::sin(x / 3.0))}));
        }
    p.push_back(Line(kCtG, 0, {40, 40, -5}));
    return p;
}

Records LongRapids()
{
    Records p = {Feed(30)};
    for (int k = 0; k < 6; ++k) {
        // Alternating between x 20 and 180 makes each rapid after the first cross 160 mm, against
        // a plunge of only 3 mm.
        const float x = k % 2 ? 180 : 20, y = 20 + k * 25.0f;
        p.push_back(Line(kCtG, 0, {x, y, -5}));
        p.push_back(Line(kCtG, 1, {x, y, -8}));
        p.push_back(Line(kCtG, 0, {x, y, -5}));
    }
    return p;
}

Records Arcs()
{
    Records p = {Feed(25), Line(kCtG, 0, {100, 95, -10}), Line(kCtG, 1, {100, 95, -12})};
    // Each circle is two clockwise halves, from 100 - r to 100 + r and back, so that no arc ends
    // on its own start point. The feed move before them leads out from the previous, smaller
    // circle.
    for (const float r : {0.5f, 2.0f, 10.0f, 40.0f}) {
        p.push_back(Line(kCtG, 1, {100 - r, 95, -12}));
        p.push_back(ArcTo(true, {100 + r, 95, -12}, {100, 95, -12}));
        p.push_back(ArcTo(true, {100 - r, 95, -12}, {100, 95, -12}));
    }
    p.push_back(Line(kCtG, 0, {100, 95, -5}));
    return p;
}

Records Drilling()  // a canned cycle as the loader spells it out
{
    Records p = {Feed(6)};
    for (int k = 0; k < 12; ++k) {
        const float x = 30 + k * 8.0f;
        p.push_back(Line(kCtG, 0, {x, 60, -10}));
        p.push_back(Line(kCtG, 1, {x, 60, -16}));
        p.push_back(Line(kCtG, 0, {x, 60, -10}));
    }
    return p;
}

Records Dwells()
{
    Records p = {Feed(20)};
    for (int k = 0; k < 6; ++k) {
        // A dwell after each move keeps any two moves from following one another directly.
        p.push_back(Line(kCtG, 1, {40 + k * 10.0f, 60, -12}));
        p.push_back(Code(kCtG, 4, 0.5));
    }
    return p;
}

Records SeveralTools()
{
    Records p;
    // The tool numbers must stay within those RunAndEstimate marks as in use, 1 to 3.
    for (int tool = 1; tool <= 3; ++tool) {
        p.push_back(Code(kCtTool, tool));
        p.push_back(Feed(20));
        for (int k = 0; k < 4; ++k) {
            p.push_back(Line(kCtG, 0, {30, 30 + tool * 30.0f + k * 4, -10}));
            p.push_back(Line(kCtG, 1, {90, 30 + tool * 30.0f + k * 4, -11}));
        }
    }
    p.push_back(Line(kCtG, 0, {30, 30, -5}));
    return p;
}

Records MCodeWaits()
{
    Records p = {Feed(20), Code(kCtSpindle, 0, 12000)};
    // Spindle and coolant codes enclose every pair of moves, so the waits around them recur six
    // times.
    for (int k = 0; k < 6; ++k) {
        p.push_back(Code(kCtM, 3));
        p.push_back(Code(kCtM, 8));
        p.push_back(Line(kCtG, 1, {40 + k * 10.0f, 60, -12}));
        p.push_back(Line(kCtG, 1, {45 + k * 10.0f, 70, -12}));
        p.push_back(Code(kCtM, 9));
        p.push_back(Code(kCtM, 5));
    }
    return p;
}

struct Kind {
    const char* name;
    Records (*program)();
};

std::shared_ptr<const TGcodeData> Data(const Records& records)
{
    auto data = std::make_shared<TGcodeData>();
    data->Allocate(records.size());
    for (const RGcodeLine& r : records)
        data->Append(r, "");
    return data;
}

// The unit's time for the run and the estimate, seconds.
std::pair<double, double> RunAndEstimate(sim::ClockMode clock, const TGcodeData& program)
{
    sim::UnitOptions o;
    o.clock = clock;
    o.timeScale = 1;
    bench::SimStation station(o, [] {
        Vreteno.StartDwell = Vreteno.StopDwell = 0;
        Chlazeni.StartDwell = Ofuk.StartDwell = Laser.StartDwell = 0;
        ToolChangeTime = 0;
        for (int t = 1; t <= 3; ++t)
            RGlob.TabLayer[t].Use = true;
    });
    station.ConnectForCycle();
    const double estimate = EstimateProgram(program, CaptureEstimateSetup()).total;
    RecordingBridge bridge;
    // Continue is pressed as soon as the cycle asks, so the run has no operator time, in keeping
    // with the ToolChangeTime of 0 above.
    bridge.AnswerTo("VymenaMidStart", [](const UiCall&) {
        SbtnContClick();
        return 0;
    });
    // Time is read from the unit's own clock in milliseconds, not from the computer's.
    const double start = station.Unit().NowMs();
    // The cycle takes a shared pointer, while this function holds only a reference, so it is
    // handed a copy.
    if (!SbtnRunClick(bridge, std::make_shared<const TGcodeData>(program))) {
        std::fprintf(stderr, "the cycle did not start\n");
        return {0, estimate};
    }
    WaitCycleEnd();
    return {(station.Unit().NowMs() - start) / 1000, estimate};
}

}  // namespace

int main(int argc, char** argv)
{
    // Line buffering shows each row as its run ends, which matters as real-time runs last as long
    // as their motion.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool instantOnly = argc > 1 && std::strcmp(argv[1], "--instant-only") == 0;
    const Kind kinds[] = {{"short segments", ShortSegments}, {"long rapids", LongRapids}, {"arcs", Arcs},
                          {"drilling", Drilling},            {"dwells", Dwells},          {"several tools", SeveralTools},
                          {"M-code waits", MCodeWaits}};
    double worst = 0;
    for (const Kind& kind : kinds) {
        const auto program = Data(kind.program());
        for (const sim::ClockMode clock : {sim::ClockMode::Instant, sim::ClockMode::Scaled}) {
            if (instantOnly && clock != sim::ClockMode::Instant)
                continue;
            const auto [run, estimate] = RunAndEstimate(clock, *program);
            // The error is signed and relative to the run: 10 s run and 10.15 s estimated give
            // +1.50 %. A run time of 0 must not be divided by.
            const double error = run > 0 ? (estimate - run) / run : 1;
            const bool real = clock == sim::ClockMode::Scaled;
            // Only real-time runs count towards the goal, by magnitude, so too short an estimate
            // weighs as much as too long a one.
            if (real)
                worst = std::max(worst, std::fabs(error));
            std::printf("%-15s %-9s run %8.3f s  estimate %8.3f s  error %+6.2f %%\n", kind.name,
                        real ? "real time" : "instant", run, estimate, error * 100);
        }
    }
    // With instant runs alone worst is still 0 and would read as a goal met, so no verdict is
    // printed.
    if (!instantOnly)
        std::printf("goal within 2 %% at real time: %s (worst %.2f %%)\n", worst <= 0.02 ? "met" : "NOT met",
                    worst * 100);
    return 0;
}
