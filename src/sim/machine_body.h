#pragma once
#include <array>
#include <cstdint>

#include "sim/unit_options.h"

// The mechanics around the unit: three stepper axes with end stops, the reference
// switches, the tool-length sensor and the operator's buttons, and the position
// counter that counts the axes' steps. Positions are whole motor steps in the
// machine's sense (Z up); the counter reports Z the other way round, as the unit does.

namespace mivora::sim {

using Steps = std::array<int64_t, 3>;

class MachineBody {
public:
    explicit MachineBody(const UnitOptions& options);

    const Steps& Position() const { return position_; }
    Axes PositionMm() const;
    // One motor step of one axis (dir +1 or -1); an axis against its end stop stalls.
    void Step(int axis, int dir);

    uint16_t Inputs() const;
    void SetActuated(int input, bool actuated);
    void SetToolLength(double mm);
    double ToolLength() const { return toolLength_; }

    // Counter value of an axis as the unit reports it, and its preset ("N").
    int64_t Counter(int axis) const;
    void Preset(int axis, int64_t value);

private:
    bool RefSwitchClosed(int axis) const;
    bool SensorClosed() const;

    Axes stepsPerMm_;
    Steps position_{};
    Steps counterOffset_{};
    Steps stopLow_{}, stopHigh_{};     // end stops
    Steps switchAt_{};                 // a reference switch closes at or beyond this step
    std::array<int, 3> switchSide_{};  // -1: closes at or below switchAt_, +1: at or above
    double sensorSurfaceZ_;
    double toolLength_;
    int64_t sensorClosesAt_ = 0;  // Z step at or below which the contact closes
    uint16_t idleLevels_;
    uint16_t actuated_ = 0;  // pressed by hand (control)
};

}  // namespace mivora::sim
