#pragma once
// The unit's speed profile, written once: the simulated unit drives its vectors with it
// and the machining-time estimate adds up the same motion. Rates are steps per second of
// a vector's dominant axis, accelerations steps per second squared. Motion advances in
// ticks of kProfileTick; a vector ends within a tick and the rest of that tick is not used.
#include <cstdint>
#include <vector>

namespace mivora {

inline constexpr double kProfileTick = 0.001;  // s

// The rate a vector cruises at: its "V" value (in path mode "V" counts along the path,
// so the dominant axis runs V × dominant length / path length), times the override,
// within 1 and the unit's highest rate.
double CruiseRate(int speed, bool pathMode, double pathRatio, int overridePct, int maxStepRate);

// The rate a vector may still have where a continuous vector ("C") follows: the braking
// value "B" the vector was queued with (it belongs to the junction at its end), never above
// the cruise rate of either.
double JunctionRate(int braking, double cruise, double nextCruise);

// The rate after one tick of a vector with `remaining` steps to go that must arrive at
// `end`: up by at most accel × dt, never above the cruise rate nor the braking curve
// towards the end, and never below a creep rate, so that a vector always arrives.
double NextRate(double rate, double cruise, double end, double accel, double remaining, double dt);

// A vector run tick by tick from the rate `entry`: how many ticks it takes, and the rate
// it has at its end (before the junction rule).
struct VectorRun {
    int64_t ticks = 0;
    double exitRate = 0;
};
// Runs a vector of `length` dominant steps through NextRate, as the unit does; the
// steady part is taken in one stride. For the estimate, where no input can stop it.
VectorRun RunVector(double length, double entry, double cruise, double end, double accel);

// One step vector as the unit takes it, with the registers it takes along.
struct ProfileVector {
    double length = 0;        // dominant-axis steps
    double pathRatio = 1;     // dominant length / path length
    bool continuous = false;  // "C": runs through the junction at its start
    int speed = 0;            // "V"
    bool pathMode = true;     // "VK"
    int braking = 0;          // "B" in force when the vector was queued: the junction at its end
};

// The unit's settings that shape every vector.
struct ProfileUnit {
    double accel = 40000;   // "A" × 1000
    int overridePct = 100;  // "XM"
    int maxStepRate = 100000;
    int delayMs = 0;  // "T": pause before a vector that starts from standstill after another
};

// Ticks of the pause "T" as the unit counts it down.
int64_t DelayTicks(int delayMs);

// Ticks a queue of vectors takes from standstill to standstill: each vector ends at the
// junction rate of a continuous follower (else at rest, followed by the pause). With
// `perVector`, the ticks of each vector (the pause after it included) go there too.
int64_t RunPath(const std::vector<ProfileVector>& path, const ProfileUnit& unit,
                std::vector<int64_t>* perVector = nullptr);

}  // namespace mivora
