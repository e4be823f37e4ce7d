#include "core/speed_profile.h"

#include <algorithm>
#include <cmath>

namespace mivora {
namespace {

// Lowest rate while driving towards the end of a vector, so that a profile that
// approaches its end point asymptotically still arrives.
constexpr double kCreepRate = 10.0;

// How many ticks from `rate` surely rise by a whole accel × tick: the rate after each
// stays below the cruise and below the braking curve towards `end`. Rising k ticks from
// r0 covers (r_k² - r0²) / 2a, so the curve holds while (r_k + a·dt)² + r_k² stays within
// end² + 2a·remaining + r0². Two ticks are kept back for rounding: those run tick by tick.
// The last tick of a vector is never among them.
int64_t RisingTicks(double rate, double cruise, double end, double accel, double remaining)
{
    const double step = accel * kProfileTick;
    if (step <= 0 || rate + step >= cruise || rate + step < kCreepRate)  // under the creep the floor lifts it
        return 0;
    const double room = end * end + 2 * accel * remaining + rate * rate;
    const double curve = (-step + std::sqrt(std::max(0.0, 2 * room - step * step))) / 2;
    const double highest = std::min(cruise - step, curve);  // highest r_k that still rises
    // Nor may the vector end within them: n ticks cover dt·(n·r0 + a·dt·n²/2).
    const double dt = kProfileTick;
    const double within = (-dt * rate + std::sqrt(dt * dt * rate * rate + 2 * step * dt * remaining)) / (step * dt);
    const double ticks = std::floor(std::min((highest - rate) / step, within)) - 1;
    return ticks >= 2 ? static_cast<int64_t>(ticks) : 0;
}

}  // namespace

double CruiseRate(int speed, bool pathMode, double pathRatio, int overridePct, int maxStepRate)
{
    const double base = pathMode ? speed * pathRatio : speed;
    return std::clamp(base * overridePct / 100.0, 1.0, static_cast<double>(maxStepRate));
}

double JunctionRate(int braking, double cruise, double nextCruise)
{
    return std::min({static_cast<double>(braking), cruise, nextCruise});
}

double NextRate(double rate, double cruise, double end, double accel, double remaining, double dt)
{
    const double next = std::min({cruise, rate + accel * dt, std::sqrt(end * end + 2 * accel * remaining)});
    return std::max(next, std::min(cruise, kCreepRate));
}

VectorRun RunVector(double length, double entry, double cruise, double end, double accel)
{
    VectorRun run;
    double rate = entry;
    double progress = 0;
    while (progress < length) {
        const double remaining = length - progress;
        // At cruise and clear of the braking curve, every tick is alike: take them at once.
        const double braking = (cruise * cruise - end * end) / (2 * accel) + 2 * cruise * kProfileTick;
        if (rate == cruise && remaining - braking > cruise * kProfileTick) {
            const auto steady = static_cast<int64_t>((remaining - braking) / (cruise * kProfileTick));
            run.ticks += steady;
            progress += static_cast<double>(steady) * cruise * kProfileTick;
            continue;
        }
        // Below the cruise and the braking curve every tick adds accel × tick: the ticks
        // sure to be such are taken at once, the last two before either limit one by one.
        if (const int64_t rising = RisingTicks(rate, cruise, end, accel, remaining); rising > 0) {
            const double step = accel * kProfileTick;
            const auto n = static_cast<double>(rising);
            progress += n * kProfileTick * rate + step * kProfileTick * n * n / 2;
            rate += n * step;
            run.ticks += rising;
            continue;
        }
        const double next = NextRate(rate, cruise, end, accel, remaining, kProfileTick);
        progress = std::min(length, progress + (rate + next) / 2 * kProfileTick);
        rate = next;
        ++run.ticks;
    }
    run.exitRate = rate;
    return run;
}

int64_t DelayTicks(int delayMs)
{
    int64_t ticks = 0;
    for (double left = delayMs / 1000.0; left > 0; left -= kProfileTick)
        ++ticks;
    return ticks;
}

int64_t RunPath(const std::vector<ProfileVector>& path, const ProfileUnit& unit, std::vector<int64_t>* perVector)
{
    const auto cruise = [&](const ProfileVector& v) {
        return CruiseRate(v.speed, v.pathMode, v.pathRatio, unit.overridePct, unit.maxStepRate);
    };
    int64_t ticks = 0;
    double rate = 0;
    if (perVector)
        perVector->assign(path.size(), 0);
    for (size_t i = 0; i < path.size(); ++i) {
        const int64_t before = ticks;
        const double c = cruise(path[i]);
        const bool joins = i + 1 < path.size() && path[i + 1].continuous;
        const double end = joins ? JunctionRate(path[i].braking, c, cruise(path[i + 1])) : 0;
        const VectorRun run = RunVector(path[i].length, rate, c, end, unit.accel);
        ticks += run.ticks;
        rate = joins ? std::min(run.exitRate, end) : 0;
        if (!joins && i + 1 < path.size())
            ticks += DelayTicks(unit.delayMs);
        if (perVector)
            (*perVector)[i] = ticks - before;
    }
    return ticks;
}

}  // namespace mivora
