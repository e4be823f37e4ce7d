/*
 * Moves the machine body step by step through a queue of relative vectors as simulated time
 * advances. RunTo, RunUntilRest and the Await calls cut time into ticks; Tick picks a new rate,
 * StepTo issues the whole steps that rate covers, and FinishVector passes to the next vector with
 * or without a standstill. A stop, from Stop or from a firing input, goes through BeginStop, and
 * the following ticks brake until the path is halted. A halted path can then be resumed, dropped,
 * or set aside and restored.
 */
#include "sim/interpolator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/speed_profile.h"

namespace mivora::sim {

namespace {

constexpr auto kTickUs = static_cast<int64_t>(kProfileTick * 1e6);

}  // namespace

Interpolator::Interpolator(MachineBody& body, InterruptRegisters& intr, int maxStepRate, size_t capacity)
    : body_(body), intr_(intr), maxStepRate_(maxStepRate), capacity_(capacity)
{
}

void Interpolator::Enqueue(const Steps& delta, bool continuous)
{
    Vector v;
    v.delta = delta;
    double squares = 0;
    for (int64_t d : delta) {
        v.length = std::max<int64_t>(v.length, std::llabs(d));
        squares += static_cast<double>(d) * static_cast<double>(d);
    }
    // The dominant axis sets the length: a delta of 300, 400, 0 gives length 400 and pathRatio 400
    // / 500 = 0.8. A zero delta would divide by zero here.
    v.pathRatio = static_cast<double>(v.length) / std::sqrt(squares);
    v.continuous = continuous;
    v.speed = speed;
    v.pathMode = pathMode;
    v.braking = braking;
    v.number = ++queuedCount_;
    if (queue_.empty()) {
        rate_ = 0;
        delayLeft_ = 0;
    }
    queue_.push_back(v);
}

void Interpolator::BeginStop(bool software, uint16_t cause)
{
    intr_.cause = cause;
    softwareStop_ = software;
    pending_ = true;
    if (!queue_.empty() && !halted_)
        stopping_ = true;
}

void Interpolator::Stop()
{
    BeginStop(true, 0);
}

void Interpolator::Drop()
{
    queue_.clear();
    setAside_.clear();
    stopping_ = halted_ = pending_ = false;
    rate_ = 0;
    delayLeft_ = 0;
}

bool Interpolator::SetAside()
{
    if (stopping_) {  // "K" comes at standstill; what is left of the braking is cut short
        stopping_ = false;
        halted_ = !queue_.empty();
        rate_ = 0;
    }
    if (!queue_.empty() && !halted_)
        return false;
    // A path already set aside stays the one to return to; a stopped temporary move
    // made meanwhile is not worth keeping.
    if (setAside_.empty())
        setAside_ = std::move(queue_);
    queue_.clear();
    halted_ = false;
    return true;
}

bool Interpolator::Restore()
{
    if (setAside_.empty())
        return true;
    if (!queue_.empty())
        return false;
    // Vectors keep their progress and issued steps, so the path continues where it stood once
    // Resume is called.
    queue_ = std::move(setAside_);
    setAside_.clear();
    halted_ = true;
    rate_ = 0;
    return true;
}

void Interpolator::Resume()
{
    pending_ = false;
    stopping_ = false;
    if (halted_) {
        halted_ = false;
        rate_ = 0;
    }
}

uint8_t Interpolator::Sr6() const
{
    // softwareStop_ is written only by BeginStop, so bit 4 outlasts Resume and Drop until the next
    // stop.
    return static_cast<uint8_t>((softwareStop_ ? 0x10 : 0) | (queue_.empty() ? 0 : 0x40));
}

void Interpolator::RunTo(int64_t us)
{
    while (nowUs_ < us) {
        if (AtRest()) {
            nowUs_ = us;
            break;
        }
        const int64_t step = std::min(kTickUs, us - nowUs_);
        Tick(static_cast<double>(step) / 1e6);
        nowUs_ += step;
    }
}

bool Interpolator::RunUntilRest(int64_t limitUs)
{
    while (!AtRest() && nowUs_ < limitUs) {
        Tick(static_cast<double>(kTickUs) / 1e6);
        nowUs_ += kTickUs;
    }
    return AtRest();
}

void Interpolator::AwaitRoom(size_t vectors)
{
    if (onDemandLimitUs_ <= 0)
        return;
    const int64_t limit = nowUs_ + onDemandLimitUs_;
    // Halted is true while stopping, so braking has to end before free room counts. A path already
    // halted ends the wait at once, because it frees no slots by itself.
    while (!AtRest() && (Halted() || FreeSlots() < vectors) && nowUs_ < limit) {
        Tick(static_cast<double>(kTickUs) / 1e6);
        nowUs_ += kTickUs;
    }
}

void Interpolator::AwaitFinish()
{
    if (onDemandLimitUs_ > 0)
        RunUntilRest(nowUs_ + onDemandLimitUs_);
}

double Interpolator::Cruise(const Vector& v) const
{
    return CruiseRate(v.speed, v.pathMode, v.pathRatio, overridePct, maxStepRate_);
}

double Interpolator::EndSpeed(double cruise) const
{
    if (queue_.size() < 2 || !queue_[1].continuous)
        return 0;
    return JunctionRate(queue_[0].braking, cruise, Cruise(queue_[1]));
}

bool Interpolator::FireIfArmed()
{
    const uint16_t firing = intr_.Firing(body_.Inputs());
    if (firing == 0)
        return false;
    BeginStop(false, firing);
    return true;
}

void Interpolator::Tick(double dt)
{
    if (queue_.empty() || halted_)
        return;
    if (!stopping_)
        FireIfArmed();
    if (delayLeft_ > 0) {
        if (stopping_) {  // standing between vectors: the stop is immediate
            stopping_ = false;
            halted_ = true;
            delayLeft_ = 0;
            return;
        }
        delayLeft_ -= dt;
        return;
    }
    Vector& current = queue_.front();
    const double a = accel * 1000.0;
    const double cruise = Cruise(current);
    double next;
    if (stopping_) {
        next = std::max(0.0, rate_ - a * dt);
    } else {
        const double remaining = static_cast<double>(current.length) - current.progress;
        next = NextRate(rate_, cruise, EndSpeed(cruise), a, remaining, dt);
    }
    // Distance is the mean of the old and new rate over the tick: from 1000 to 1200 steps/s in
    // 0.001 s makes 1.1 steps. The cap keeps the vector from overshooting its length.
    const double target = std::min(static_cast<double>(current.length), current.progress + (rate_ + next) / 2 * dt);
    rate_ = next;
    StepTo(current, target);
    if (current.progress >= static_cast<double>(current.length))
        FinishVector();
    if (stopping_ && rate_ <= 0) {
        stopping_ = false;
        halted_ = !queue_.empty();
    }
}

void Interpolator::StepTo(Vector& v, double target)
{
    const auto first = static_cast<int64_t>(std::floor(v.progress)) + 1;
    const auto last = static_cast<int64_t>(std::floor(target));
    for (int64_t k = first; k <= last; ++k) {
        for (int axis = 0; axis < 3; ++axis) {
            // Where this axis stands after k dominant steps, rounded half up.
            const int64_t size = std::llabs(v.delta[axis]);
            // For length 10 and size 4, k = 3 gives 34 / 20 = 1 and k = 4 gives 42 / 20 = 2. At k
            // = length the result is size, so no rounding error is left at the end.
            const int64_t along = (2 * k * size + v.length) / (2 * v.length);
            const int64_t want = v.delta[axis] < 0 ? -along : along;
            const int dir = want > v.done[axis] ? 1 : -1;
            while (v.done[axis] != want) {
                body_.Step(axis, dir);
                v.done[axis] += dir;
            }
        }
        // Testing after each dominant step catches an input at the step that changed it; progress
        // is set to k so that the steps not yet issued remain for later.
        if (!stopping_ && FireIfArmed()) {
            v.progress = static_cast<double>(k);
            return;
        }
    }
    v.progress = target;
}

void Interpolator::FinishVector()
{
    // These values look at the first two vectors, so they must be read before pop_front shifts the
    // queue.
    const double end = EndSpeed(Cruise(queue_.front()));
    const bool joins = queue_.size() > 1 && queue_[1].continuous;
    const uint64_t ended = queue_.front().number;
    queue_.pop_front();
    // Braking does not carry over into the next vector: reaching the end while stopping halts
    // there with the rate set to zero.
    if (stopping_ || queue_.empty()) {
        stopping_ = false;
        halted_ = !queue_.empty();
        rate_ = 0;
        return;
    }
    if (joins) {
        rate_ = std::min(rate_, end);
        junctions_.push_back({ended, rate_});
    } else {
        rate_ = 0;
        delayLeft_ = delayMs / 1000.0;
    }
}

}  // namespace mivora::sim
