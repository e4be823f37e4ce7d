/*
 * Keeps each axis position as whole motor steps and derives the contacts, the input word, the
 * millimetres and the reported counter from it. The constructor turns the millimetre options into
 * step thresholds, so Step and the contact tests work on integers. After construction Step alone
 * moves an axis; Preset only shifts an offset.
 */
#include "sim/machine_body.h"

#include <algorithm>
#include <cmath>

namespace mivora::sim {

namespace {

constexpr int kZ = 2;

int64_t ToSteps(double mm, double stepsPerMm)
{
    // Rounds rather than truncates: 0.29 mm at 100 steps/mm multiplies to just under 29, which a
    // plain cast would turn into 28.
    return static_cast<int64_t>(std::nearbyint(mm * stepsPerMm));
}

}  // namespace

MachineBody::MachineBody(const UnitOptions& options)
    : stepsPerMm_(options.stepsPerMm),
      sensorSurfaceZ_(options.sensorSurfaceZ),
      toolLength_(options.toolLength),
      idleLevels_(options.idleLevels)
{
    for (int axis = 0; axis < 3; ++axis) {
        const double k = stepsPerMm_[axis];
        // X and Y travel from 0 up to their limit, Z from its (negative) limit up to 0.
        const double low = axis == kZ ? options.limits[axis] : 0.0;
        const double high = axis == kZ ? 0.0 : options.limits[axis];
        stopLow_[axis] = ToSteps(low - options.hardStopBeyondTravel, k);
        stopHigh_[axis] = ToSteps(high + options.hardStopBeyondTravel, k);
        // The origin end is 0: the low end of X and Y, the top of Z.
        const bool atLowEnd = options.refAtOrigin[axis] != (axis == kZ);
        // For a Z limit of -100 mm and a switch 1 mm beyond travel, a switch at the origin closes
        // from +1 mm upwards, one at the far end from -101 mm downwards.
        switchSide_[axis] = atLowEnd ? -1 : +1;
        switchAt_[axis] =
            atLowEnd ? ToSteps(low - options.switchBeyondTravel, k) : ToSteps(high + options.switchBeyondTravel, k);
        position_[axis] = std::clamp(ToSteps(options.start[axis], k), stopLow_[axis], stopHigh_[axis]);
    }
    SetToolLength(options.toolLength);
    // Must follow the clamped start position, because Preset computes its offset from it.
    if (!options.counterAtPosition) {
        for (int axis = 0; axis < 3; ++axis)
            Preset(axis, 0);
    }
}

Axes MachineBody::PositionMm() const
{
    Axes mm{};
    for (int axis = 0; axis < 3; ++axis) {
        mm[axis] = static_cast<double>(position_[axis]) / stepsPerMm_[axis];
    }
    return mm;
}

void MachineBody::Step(int axis, int dir)
{
    // Counter reads this same position, so steps lost against a stop are not counted either.
    position_[axis] = std::clamp(position_[axis] + dir, stopLow_[axis], stopHigh_[axis]);
}

bool MachineBody::RefSwitchClosed(int axis) const
{
    return switchSide_[axis] < 0 ? position_[axis] <= switchAt_[axis] : position_[axis] >= switchAt_[axis];
}

bool MachineBody::SensorClosed() const
{
    return position_[kZ] <= sensorClosesAt_;
}

uint16_t MachineBody::Inputs() const
{
    uint16_t closed = actuated_;
    for (int axis = 0; axis < 3; ++axis) {
        if (RefSwitchClosed(axis))
            closed |= 1u << (kRefSwitchInputX + axis);
    }
    if (SensorClosed())
        closed |= 1u << kSensorContactInput;
    // A closed contact inverts its idle level: an input idling at 1 reads 0 when closed.
    return static_cast<uint16_t>(idleLevels_ ^ closed);
}

void MachineBody::SetActuated(int input, bool actuated)
{
    if (input < 0 || input > 15)
        return;
    const uint16_t bit = static_cast<uint16_t>(1u << input);
    actuated_ = actuated ? (actuated_ | bit) : (actuated_ & ~bit);
}

// With the sensor top at -80 mm and a 30 mm tool, the contact closes at Z -50 mm and below.
void MachineBody::SetToolLength(double mm)
{
    toolLength_ = mm;
    // The tip, toolLength below the machine Z, meets the sensor top.
    sensorClosesAt_ = ToSteps(sensorSurfaceZ_ + toolLength_, stepsPerMm_[kZ]);
}

int64_t MachineBody::Counter(int axis) const
{
    const int64_t counted = axis == kZ ? -position_[axis] : position_[axis];
    return counted + counterOffset_[axis];
}

void MachineBody::Preset(int axis, int64_t value)
{
    // At Z step -500 a preset of 0 stores the offset -500; one step further down then reads 1.
    const int64_t counted = axis == kZ ? -position_[axis] : position_[axis];
    counterOffset_[axis] = value - counted;
}

}  // namespace mivora::sim
