// Link benchmark: exchanges per second and packet commands per second over a
// pseudo-terminal against the simulated unit, and the processor time the link spends
// per exchange while it waits for replies (a waiting reader must sleep, not spin).
//
//   bench_link_exchange [--count N]
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/com_ports.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "sim/pty_server.h"
#include "sim/unit.h"

namespace {

using namespace mivora;
using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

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

void SetUpStation(const std::string& dir)
{
    ResetMachineState();
    SetProgramDir(dir);
    ComType = 0;
    CheckSum = false;
    IpAdr = CntAdr = '0';
    FrekvAdr = '7';
    PackLen = 12;
    KrNaMm = Osy{200, 200, 200};
    RGlob.ErrSleep = 50;
    RGlob.ErrAtempts = 3;
    RGlob.TimeLimitH = 1000;
    RGlob.TimeLimitX = 200;
    RGlob.TimeLimitP = 100;
    RGlob.TimeLimitCmd = 100;
    RefreshLinkSettings();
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

    char pattern[] = "/tmp/mivora-bench-link-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    SetUpStation(dir);

    sim::UnitOptions options;
    options.clock = sim::ClockMode::Instant;
    options.queueCapacity = 100000;
    sim::Unit unit(options);
    sim::PtyServer server(unit, sim::PtyServerOptions{ComLinkPath(dir, 1), 0});
    if (!server.Ok() || !ComOpen(1, 4, 'n', 8, 1, false)) {
        std::fprintf(stderr, "no simulated unit: %s\n", server.Error().c_str());
        return 1;
    }
    LinkReady = true;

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

    ComClose();
    server.Stop();
    std::filesystem::remove_all(dir);
    return 0;
}
