#pragma once
// The time left that the station shows during a run on the simulated unit, against the time
// the run then still took: sampled on the unit's clock while the operator changes the feed
// override. Used by the machine tests and by the estimate benchmark.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "core/operator_requests.h"

#include "core/machine_state.h"
#include "machine/cycle_control.h"
#include "machine/estimate.h"
#include "sim/unit.h"

namespace mivora {

// The override key pressed once the run has gone through a part of its estimate.
struct OverrideKey {
    double atPart;  // 0..1 of the estimated time
    bool up;
};

struct RemainingTrace {
    struct Sample {
        double at = 0;     // unit seconds since the start
        double shown = 0;  // the time left the station showed then
    };
    std::vector<Sample> samples;
    double end = 0;        // unit seconds from the start to the end of the run
    double lastKeyAt = 0;  // when the unit got the last override the operator set

    // The error of the time shown since the last key against the time the run still took,
    // relative to that time but to no less than `floor` seconds: the last seconds of a run
    // are held to an absolute error (a floor of 10 s holds them to 0.2 s at 2 %).
    double WorstError(double floor) const
    {
        double worst = 0;
        for (const Sample& s : samples) {
            const double truth = end - s.at;
            if (s.at >= lastKeyAt)
                worst = std::max(worst, std::fabs(s.shown - truth) / std::max(truth, floor));
        }
        return worst;
    }
};

// Starts the run with `start` and samples the time shown until the cycle thread ends.
inline RemainingTrace TraceRemainingTime(sim::Unit& unit, double estimate, std::vector<OverrideKey> keys,
                                         const std::function<bool()>& start)
{
    RemainingTrace trace;
    SetRunClock([&unit] { return unit.NowMs() / 1000; });
    const double t0 = unit.NowMs() / 1000;
    if (!start()) {
        SetRunClock(nullptr);
        return trace;
    }
    std::size_t next = 0;
    std::optional<OperatorRequest> pressed;  // the key the cycle has not served yet
    while (CycleThreadRunning()) {
        const double at = unit.NowMs() / 1000 - t0;
        if (const double shown = CycleRemainingSeconds(); shown >= 0)
            trace.samples.push_back({at, shown});
        if (pressed && !Requests().Pending(*pressed))
            pressed.reset();  // served: the next key may come
        if (!pressed && next < keys.size() && at >= keys[next].atPart * estimate) {
            pressed = keys[next++].up ? OperatorRequest::FeedUp : OperatorRequest::FeedDown;
            Requests().Post(*pressed);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    WaitCycleEnd();
    trace.end = unit.NowMs() / 1000 - t0;
    // The last override acts from when the unit got its new value.
    std::string last;
    for (const sim::LogEntry& e : unit.Log()) {
        const std::size_t xm = e.command.find("XM");
        if (xm == std::string::npos)
            continue;
        const std::string value = e.command.substr(xm + 2);
        if (!last.empty() && value != last)
            trace.lastKeyAt = e.timeMs / 1000 - t0;
        last = value;
    }
    SetRunClock(nullptr);
    return trace;
}

}  // namespace mivora
