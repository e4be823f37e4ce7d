#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/interrupt_registers.h"
#include "sim/machine_body.h"

// The interpolator's motion: a bounded queue of relative step vectors driven over
// simulated time with a trapezoidal speed profile, stopped by armed inputs or by "H",
// and the suspend/resume model around such a stop:
//   running --input/H--> stopping --standstill--> halted
//   halted --G--> running          halted --K--> (path set aside) idle, new vectors run
//   set aside --R--> halted        any --D--> idle, everything dropped
// The pending flag (status bit 3) is raised by every stop and cleared by reading
// "SR6", by "G" or by "D".

namespace mivora::sim {

class Interpolator {
public:
    Interpolator(MachineBody& body, InterruptRegisters& intr, int maxStepRate, size_t capacity);

    // Registers set by their commands; a vector takes "V", "B" and the mode with it
    // when it is queued, "XM" and "A" act on the running motion at once.
    int speed = 1000;       // "V": steps/s (dominant axis, or along the path in VK mode)
    int overridePct = 100;  // "XM"
    int accel = 40;         // "A": thousands of steps/s²
    int braking = 100;      // "B": speed through the junction at the end of the vector queued next
    int shortVector = 20;   // "$": kept, no effect on the profile
    int delayMs = 0;        // "T": pause before a vector that starts from standstill
    bool pathMode = true;   // "VK" (true) or "VN"

    // True while the unit cannot take vectors: a stop is under way or a path waits.
    bool Halted() const { return stopping_ || halted_; }
    size_t FreeSlots() const { return capacity_ - queue_.size(); }
    // Queues a non-zero vector (machine sense, Z up); the caller checks Halted/FreeSlots.
    void Enqueue(const Steps& delta, bool continuous);
    bool Finished() const { return queue_.empty(); }

    void Stop();      // "H"
    void Drop();      // "D" (also "@")
    bool SetAside();  // "K"; false while motion runs
    bool Restore();   // "R"; false while other motion runs
    void Resume();    // "G"

    bool Pending() const { return pending_; }
    // "SR6": bit 4 software stop, bit 6 motion in progress (queued, stopping or halted).
    uint8_t Sr6() const;
    void AcknowledgePending() { pending_ = false; }
    bool SetAsideHeld() const { return !setAside_.empty(); }
    size_t Queued() const { return queue_.size(); }

    // Each junction a "C" ran through without stopping.
    const std::vector<JunctionPass>& Junctions() const { return junctions_; }
    void ClearJunctions() { junctions_.clear(); }

    int64_t NowUs() const { return nowUs_; }
    // Runs the machine up to a point in simulated time.
    void RunTo(int64_t us);
    // Runs until the motion has ended or halted, at most until limitUs; true at rest.
    bool RunUntilRest(int64_t limitUs);

    // A unit run on demand (the instant clock) moves only while the station waits for it,
    // as a real unit gets on with its queue while the station streams: a vector that finds
    // no room runs the queue just until room is free, a zero vector until it is finished.
    // Elsewhere both are no-ops and time passes by the clock.
    void RunOnDemand(int64_t limitUs) { onDemandLimitUs_ = limitUs; }
    void AwaitRoom(size_t vectors);
    void AwaitFinish();
    bool AtRest() const { return queue_.empty() || (halted_ && !stopping_); }

private:
    struct Vector {
        Steps delta{};
        int64_t length = 0;    // steps of the dominant axis
        double pathRatio = 1;  // length / euclidean length
        bool continuous = false;
        int speed = 0;
        bool pathMode = true;
        int braking = 0;  // at its end, when the next vector runs through
        uint64_t number = 0;
        double progress = 0;  // dominant steps done
        Steps done{};         // steps issued per axis
    };

    void Tick(double dt);
    double Cruise(const Vector& v) const;
    double EndSpeed(double cruise) const;
    void StepTo(Vector& v, double target);
    void FinishVector();
    bool FireIfArmed();
    void BeginStop(bool software, uint16_t cause);

    MachineBody& body_;
    InterruptRegisters& intr_;
    int maxStepRate_;
    size_t capacity_;
    std::deque<Vector> queue_;
    std::deque<Vector> setAside_;
    double rate_ = 0;       // current dominant-axis rate, steps/s
    double delayLeft_ = 0;  // seconds
    bool stopping_ = false;
    bool halted_ = false;
    bool pending_ = false;
    bool softwareStop_ = false;
    int64_t nowUs_ = 0;
    int64_t onDemandLimitUs_ = 0;  // how far one wait may run; 0: not on demand
    uint64_t queuedCount_ = 0;
    std::vector<JunctionPass> junctions_;
};

}  // namespace mivora::sim
