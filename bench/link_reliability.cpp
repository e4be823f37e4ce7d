// Link reliability figures.
//  1. A dead line: time from the unit's end of the line going away to the operator's
//     message, and the processor time the link uses while it keeps being asked.
//  2. Program runs under seeded faults (corrupted replies, lost replies, lost requests at
//     1, 2 and 5 %, checksums on and off, packets on): the share of runs that end at the
//     programmed point, that stop with the communication error, and that report success
//     with the machine elsewhere (must be 0); the time the faults add to a run against a
//     clean run of the same seeds, and the requests per run.
//  3. The give-up table: each machine job hit while it works by damaged or lost replies, a
//     dead line or a refusing unit, checksums off and on: what the unit held 2 s later.
//
//   bench_link_reliability [--runs N] [--moves N] [--only corrupt|replies|requests|giveup]
//                          [--rate PERCENT] [--default-limits]   (the station's own time limits, not 20 ms)
//
// Measured (100 seeds per cell, 240 moves): every cell of corrupted replies, lost replies
// and lost requests at 1, 2 and 5 %, checksums off and on, 100 / 0 / 0; the dead line
// told in 0.017 ms, 0.04 % of one core while it stays dead.
// Time added by 5 % lost requests (10 seeds, a loaded machine), checksums off / on:
// 20 ms limits +1.71 / +1.49 s per run before a lost reply stopped costing a read-away
// wait, +0.78 / +0.70 s after; the station's own limits (3 seeds) +14.5 / +12.7 s before,
// +6.0 / +5.6 s after. Every give-up probe "safe", checksums off and on. The default run
// (10 seeds) takes about 2.5 minutes.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/ui_bridge.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"
#include "nc/gcode_line.h"
#include "sim/unit.h"
#include "support/give_up_probe.h"
#include "support/sim_station.h"

namespace {

using namespace mivora;
using bench::Line;
using bench::ThreadCpuSeconds;
using Clock = std::chrono::steady_clock;

// Messages are noted, never waited for.
class NoteMessages : public MsgPresenter {
public:
    uint8_t ShowMsg(const MsgRequest&) override
    {
        if (shownAt == Clock::time_point{})
            shownAt = Clock::now();
        return kMsgOk;
    }
    void ShowPlain(const std::string&) override {}
    Clock::time_point shownAt{};
};

// The station's own time limits and pauses instead of the short ones (--default-limits).
bool defaultLimits = false;

// A connected station with short time limits: a lost reply costs milliseconds.
struct Station : bench::SimStation {
    Station(sim::UnitOptions o, bool checksum)
        : SimStation(o, [checksum] {
              if (!defaultLimits) {
                  RGlob.TimeLimitCmd = RGlob.TimeLimitP = RGlob.TimeLimitX = 20;
                  RGlob.TimeLimitH = 100;
                  RGlob.ErrSleep = 1;
                  SetLinkTiming({200, 20, 1, 1, 1, 50});
              } else {
                  SetLinkTiming({});
              }
              CheckSum = checksum;
          })
    {
        ConnectForCycle();
    }
};

// A pocket: passes to and fro, each of short feed moves, stepping over in Y; its end.
std::shared_ptr<const TGcodeData> Pocket(size_t moves, Osy& end)
{
    auto data = std::make_shared<TGcodeData>();
    data->Allocate(moves + 2);
    data->Append(Line(kCtG, 0, {60, 60, 0}), "");
    RGcodeLine f;
    f.F = 20;
    data->Append(f, "");
    float x = 60, y = 60;
    int direction = 1;
    for (size_t i = 0; i < moves; ++i) {
        if (i % 20 == 19) {
            y += 0.5f;
            direction = -direction;
        } else {
            x += direction * 0.7f;
        }
        data->Append(Line(kCtG, 1, {x, y, 0}), "");
    }
    end = {x, y, 0};
    return data;
}

void DeadLine()
{
    sim::UnitOptions o;
    o.clock = sim::ClockMode::Instant;
    Station station(o, false);
    auto messages = std::make_shared<NoteMessages>();
    SetMsgPresenter(messages);
    RGlob.TimeLimitCmd = RGlob.TimeLimitP = 100;
    RGlob.ErrSleep = 50;
    RefreshLinkSettings();
    station.Server().Stop();
    const auto gone = Clock::now();
    OsyInt counts;
    ReadMachinePosition(counts);
    const double toMessage = std::chrono::duration<double, std::milli>(messages->shownAt - gone).count();
    // The window keeps asking for the position every 100 ms.
    const double cpu0 = ThreadCpuSeconds();
    const auto t0 = Clock::now();
    while (Clock::now() - t0 < std::chrono::seconds(1)) {
        ReadMachinePosition(counts);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double cpu = ThreadCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("dead line: operator's message after %.3f ms; CPU while dead %.2f %% of one core\n", toMessage,
                100.0 * cpu / wall);
    SetMsgPresenter(nullptr);
}

// Nobody at the panel: an interruption (a damaged reply read as one) ends the run.
class EndingBridge : public UiBridge {
public:
    void PreruseniStart(const std::string&, const std::string&) override { SbtnEndClick(); }
};

struct Cell {
    int correct = 0;
    int stopped = 0;
    int wrong = 0;        // success reported, machine elsewhere
    double seconds = 0;   // all runs together
    size_t requests = 0;  // frames the unit received, all runs together
};

enum class Fault { kNone, kCorrupt, kLostReply, kLostRequest };

Cell RunCell(Fault fault, double rate, bool checksum, int runs, size_t moves)
{
    Cell cell;
    Osy end;
    const auto program = Pocket(moves, end);
    for (int seed = 1; seed <= runs; ++seed) {
        sim::UnitOptions o;
        o.clock = sim::ClockMode::Instant;
        Station station(o, checksum);
        SetMsgPresenter(std::make_shared<NoteMessages>());
        PackEn = true;
        sim::FaultOptions f;
        f.seed = static_cast<uint32_t>(seed);
        if (fault != Fault::kNone)
            (fault == Fault::kCorrupt     ? f.corruptReplyRate
             : fault == Fault::kLostReply ? f.lostReplyRate
                                          : f.lostRequestRate) = rate;
        station.Unit().SetFaults(f);
        EndingBridge bridge;
        const size_t frames0 = station.Unit().Stats().framesReceived;
        const auto t0 = Clock::now();
        if (!SbtnRunClick(bridge, program)) {
            ++cell.stopped;
            continue;
        }
        const CycleSummary s = WaitCycleEnd();
        cell.seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        cell.requests += station.Unit().Stats().framesReceived - frames0;
        const sim::Axes p = station.Unit().Position();
        const bool atEnd = std::fabs(p[0] - end.x) < 0.01 && std::fabs(p[1] - end.y) < 0.01;
        if (s.end == CycleEnd::Completed)
            ++(atEnd ? cell.correct : cell.wrong);
        else
            ++cell.stopped;
        SetMsgPresenter(nullptr);
    }
    return cell;
}

// Each machine job hit while it works; what the unit held 2 s after the station gave up.
void GiveUpTable()
{
    using namespace bench;
    std::printf(
        "give-up table: the unit 2 s after the job gave up (safe: stopped, nothing queued, outputs off, "
        "converter 0, inputs armed, journal resumable)\n");
    std::printf("%-12s %-16s %-26s %-26s\n", "job", "failure", "checksum off", "checksum on");
    for (ProbeJob job : kProbeJobs)
        for (ProbeFailure failure : kProbeFailures) {
            const std::string off = ProbeGiveUp(job, failure, false);
            const std::string on = ProbeGiveUp(job, failure, true);
            std::printf("%-12s %-16s %-26s %-26s\n", ProbeName(job), ProbeName(failure), off.c_str(), on.c_str());
            std::fflush(stdout);
        }
    SetMsgPresenter(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 10;
    size_t moves = 240;
    std::string only;
    double onlyRate = 0;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--default-limits"))
            defaultLimits = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--default-limits"))
            --i;
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--moves"))
            moves = static_cast<size_t>(std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--only"))
            only = argv[i + 1];
        else if (!std::strcmp(argv[i], "--rate"))
            onlyRate = std::atof(argv[i + 1]) / 100;
    }
    DeadLine();
    std::printf(
        "runs of a %zu-move pocket, packets on, %d seeds per cell: correct end / stopped with error / "
        "success off the end; time overhead against a clean run (mean per run), requests per run\n",
        moves, runs);
    Cell clean[2];
    for (bool checksum : {false, true}) {
        clean[checksum] = RunCell(Fault::kNone, 0, checksum, runs, moves);
        std::printf("%-18s %6s  checksum %-3s  %3d / %3d / %3d  %.3f s per run, %zu requests\n", "clean run", "",
                    checksum ? "on" : "off", clean[checksum].correct, clean[checksum].stopped, clean[checksum].wrong,
                    clean[checksum].seconds / runs, clean[checksum].requests / size_t(runs));
    }
    const struct {
        Fault fault;
        const char* name;
        const char* key;
    } faults[] = {{Fault::kCorrupt, "corrupted replies", "corrupt"},
                  {Fault::kLostReply, "lost replies", "replies"},
                  {Fault::kLostRequest, "lost requests", "requests"}};
    for (const auto& f : faults)
        for (bool checksum : {false, true})
            for (double rate : {0.01, 0.02, 0.05}) {
                if ((!only.empty() && only != f.key) || (onlyRate > 0 && std::fabs(rate - onlyRate) > 1e-9))
                    continue;
                const Cell c = RunCell(f.fault, rate, checksum, runs, moves);
                const Cell& base = clean[checksum];
                const double extra = (c.seconds - base.seconds) / runs;
                std::printf(
                    "%-18s %4.0f %%  checksum %-3s  %3d / %3d / %3d  overhead %+.3f s per run (%+.0f %%), "
                    "%zu requests\n",
                    f.name, rate * 100, checksum ? "on" : "off", c.correct, c.stopped, c.wrong, extra,
                    100.0 * extra * runs / base.seconds, c.requests / size_t(runs));
                std::fflush(stdout);
            }
    if (only.empty() || only == "giveup")
        GiveUpTable();
    return 0;
}
