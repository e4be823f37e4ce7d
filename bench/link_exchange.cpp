// Link benchmark: exchanges per second and packet commands per second over a
// pseudo-terminal against the simulated unit, and the processor time the link spends
// per exchange while it waits for replies (a waiting reader must sleep, not spin).
//
//   bench_link_exchange [--count N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/machine_state.h"
#include "link/transport.h"
#include "sim/unit.h"
#include "support/sim_station.h"

namespace {

using namespace mivora;
using bench::ThreadCpuSeconds;
using Clock = std::chrono::steady_clock;

struct Sample {
    double wall = 0;  // s
    double cpu = 0;   // s of this thread
};

template <typename F>
Sample Measure(F work)
{
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    work();
    Sample s;
    s.cpu = ThreadCpuSeconds() - c0;
    s.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return s;
}

std::string Vector(int i)
{
    return "0C" + std::to_string(1 + i % 50) + "," + std::to_string(i % 7);
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 5000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--count") == 0)
            count = std::atoi(argv[i + 1]);

    sim::UnitOptions options;
    options.clock = sim::ClockMode::Instant;
    options.queueCapacity = 100000;
    bench::SimStation station(options);
    station.OpenLink();
    sim::Unit& unit = station.Unit();

    SendCmd("0B100");  // warm up
    const Sample single = Measure([&] {
        for (int i = 0; i < count; ++i)
            SendCmd(i % 2 ? "0B100" : "0B101");
    });
    const Sample position = Measure([&] {
        OsyInt counts;
        for (int i = 0; i < count; ++i)
            ReadMachinePosition(counts);
    });

    SetPacketMode(true);
    const int packetCommands = count * 4;
    const Sample packets = Measure([&] {
        for (int i = 0; i < packetCommands; ++i)
            SendQueued(Vector(i));
        FlushPacket();
    });
    SetPacketMode(false);

    // A unit that stays silent: every exchange waits out its time limit.
    sim::FaultOptions silent;
    silent.silent = true;
    unit.SetFaults(silent);
    const int waits = 10;
    const Sample waiting = Measure([&] {
        for (int i = 0; i < waits; ++i)
            ExchangeOnce("0B100");
    });

    std::printf("link over a pseudo-terminal, simulated unit, 115200 Bd setting, %d exchanges\n", count);
    std::printf("  single commands      %8.0f exchanges/s   %6.1f us CPU per exchange\n", count / single.wall,
                single.cpu / count * 1e6);
    std::printf("  position reads (P4)  %8.0f reads/s       %6.1f us CPU per read\n", count / position.wall,
                position.cpu / count * 1e6);
    std::printf("  packets of 12        %8.0f commands/s    %6.1f us CPU per command\n", packetCommands / packets.wall,
                packets.cpu / packetCommands * 1e6);
    std::printf("  waiting, no reply    %8.1f ms per exchange  %6.1f us CPU per exchange (%.3f%% of a core)\n",
                waiting.wall / waits * 1e3, waiting.cpu / waits * 1e6, 100.0 * waiting.cpu / waiting.wall);
    return 0;
}
