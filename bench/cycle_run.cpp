// Cycle benchmark: a program of short feed moves run by the cycle thread against the
// simulated unit on a pseudo-terminal.
//  1. Throughput with motion time scaled away (the unit finishes every move before the
//     next request): records per second and unit exchanges per record, packets on and off.
//  2. Processor time of the cycle thread while the unit is busy with long moves in real
//     time (the thread waits on replies and polls the position; it must not spin).
//
//   bench_cycle_run [--records N]
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/machine_state.h"
#include "core/recording_bridge.h"
#include "machine/cycle_control.h"
#include "nc/gcode_line.h"
#include "sim/unit.h"
#include "support/sim_station.h"

namespace {

using namespace mivora;
using bench::Line;
using bench::ThreadCpuSeconds;

// The window's side: records the processor time of the cycle thread from its first
// window call (the feed label) to its last (the menu layout back).
class TimingBridge : public UiBridge {
public:
    void ShowFeed(const std::string&, const std::string&) override
    {
        if (startCpu < 0)
            startCpu = ThreadCpuSeconds();
    }
    void CycleEnd() override { endCpu = ThreadCpuSeconds(); }
    double startCpu = -1;
    double endCpu = 0;
};

// A rapid to the start, the feed, then `moves` short feed moves along a slowly turning
// spiral (0.2 mm each, junctions within the limit angle, so they join into packets).
std::shared_ptr<const TGcodeData> Spiral(size_t moves, double step, double feed)
{
    auto data = std::make_shared<TGcodeData>();
    data->Allocate(moves + 2);
    data->Append(Line(kCtG, 0, {60, 60, 0}), "");
    RGcodeLine f;
    f.F = feed;
    data->Append(f, "");
    double angle = 0, radius = 5;
    for (size_t i = 0; i < moves; ++i) {
        radius += step / 200;
        angle += step / radius;
        data->Append(Line(kCtG, 1, {float(60 + radius * std::cos(angle)), float(60 + radius * std::sin(angle)), 0}),
                     "");
    }
    return data;
}

struct Result {
    double seconds = 0;
    size_t records = 0;
    size_t exchanges = 0;
    double cycleCpu = 0;
    std::map<std::string, size_t> byCommand;  // exchanges by command letters
};

Result RunCycle(sim::UnitOptions o, bool packets, std::shared_ptr<const TGcodeData> program)
{
    bench::SimStation station(o);
    station.ConnectForCycle();
    PackEn = packets;
    station.Unit().ClearLog();
    TimingBridge bridge;
    const auto start = std::chrono::steady_clock::now();
    if (!SbtnRunClick(bridge, program)) {
        std::fprintf(stderr, "the cycle did not start\n");
        std::exit(1);
    }
    const CycleSummary s = WaitCycleEnd();
    Result r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.records = s.processed;
    // One exchange per reply line: a single command, or a whole packet.
    std::set<int> packetsSeen;
    for (const sim::LogEntry& e : station.Unit().Log()) {
        if (e.packet == 0) {
            ++r.exchanges;
            ++r.byCommand[e.command.substr(
                1, e.command[1] == '>' || std::isdigit(e.command[2]) || e.command[2] == '-' ? 1 : 2)];
        } else {
            packetsSeen.insert(e.packet);
        }
    }
    r.byCommand["packet"] = packetsSeen.size();
    r.exchanges += packetsSeen.size();
    r.cycleCpu = bridge.endCpu - std::max(bridge.startCpu, 0.0);
    if (s.end != CycleEnd::Completed)
        std::fprintf(stderr, "warning: the cycle did not complete\n");
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    size_t records = 10000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--records") == 0)
            records = std::strtoul(argv[i + 1], nullptr, 10);

    std::printf("cycle throughput, %zu short feed moves, motion time scaled away\n", records);
    sim::UnitOptions instant;
    instant.clock = sim::ClockMode::Instant;
    const auto spiral = Spiral(records, 0.2, 20);
    for (bool packets : {true, false}) {
        const Result r = RunCycle(instant, packets, spiral);
        std::printf("  packets %-3s: %8.0f records/s, %5.2f exchanges/record, %.2f s, cycle thread CPU %.2f s\n",
                    packets ? "on" : "off", r.records / r.seconds, double(r.exchanges) / r.records, r.seconds,
                    r.cycleCpu);
        std::printf("               exchanges:");
        for (const auto& [command, count] : r.byCommand)
            if (count > 0)
                std::printf(" %s %zu", command.c_str(), count);
        std::printf("\n");
    }

    std::printf("cycle thread while the unit is busy (real-time motion, 4 moves of 0.5 s)\n");
    sim::UnitOptions realTime;
    realTime.timeScale = 1.0;
    const auto slow = Spiral(4, 10, 20);
    for (bool packets : {true, false}) {
        const Result r = RunCycle(realTime, packets, slow);
        std::printf("  packets %-3s: %.2f s wall, cycle thread CPU %.3f s (%.1f %% of one core), %zu exchanges\n",
                    packets ? "on" : "off", r.seconds, r.cycleCpu, 100 * r.cycleCpu / r.seconds, r.exchanges);
    }
    return 0;
}
