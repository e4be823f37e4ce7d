#pragma once
#include <cstdint>
#include <string>

#include "core/machine_types.h"
#include "machine/motion_layer.h"
#include "machine/thread_runner.h"

// Tool-length measurement: the tool is lowered slowly onto a contact sensor until it
// closes, then raised at 1 mm/s until it opens again; the Z of that moment less the
// sensor's height is the result. Type 1 is the movable sensor laid on the workpiece (the
// result is a new Z origin), type 2 the fixed one on the table (a tool length for the
// tool change). Progress and result go to measurement_state.h.

namespace mivora {

// The moves of a measurement, as the measurement makes them and the machining-time
// estimate counts them: machine mm and Z step rates.
struct MeasurementMoves {
    Osy start;                 // where it measures from: Z within the travel, at 0 at the highest
    float lowestZ = 0;         // the approach ends here at the latest (the sensor's top at the travel's end)
    int32_t approachRate = 0;  // down until the contact closes
    int32_t backOffRate = 0;   // up until it opens again
    int32_t returnRate = 0;    // back up to the start's height
    int settleMs = 100;        // each of the two pauses at the contact
};
// Where a measurement starts: the coordinates of the measuring position that are not used
// are where the machine is.
inline Osy MergedStart(const RSens& s, const Osy& pos)
{
    return {s.UsePos.x ? s.Start.x : pos.x, s.UsePos.y ? s.Start.y : pos.y, s.UsePos.z ? s.Start.z : pos.z};
}

// `sensor.Start` with the coordinates it does not use already taken from where the machine is.
MeasurementMoves PlanMeasurement(const MotionLayer& motion, const RSens& sensor, const Osy& limity);

class TsenzorTH : public MotionLayer {
public:
    // Create: copies the motion state and parameters, the chosen sensor (its measuring
    // position already merged with the current one) and whether to drive there first;
    // marks ThreadRun entry 5.
    TsenzorTH(UiBridge& bridge, int type, const RSens& senzor, bool moveToStart);
    ~TsenzorTH() override;

    // Runs Execute on its own thread. Its end clears ThreadRun entry 5 and, while a
    // program cycle waits for the measurement, sets MeasureEvent.
    void Start();
    bool Finished() const { return runner_.Finished(); }

    Osy TH_Limity;
    bool TH_MoveToStart{};
    Osy TH_StartMer;
    Osy TH_ResultMer;
    RSens TH_Senzor;
    int TH_SenzorType = 1;

private:
    // Where the measurement goes after a move: back to the button wait, on to backing
    // off the contact, back to the measuring height, or straight to its end.
    enum class Next { Button, Contact, Return, End };

    void Execute();
    // Every end: waits for standstill, reads where the machine stands and hands that back;
    // a position that cannot be read leaves the machine unreferenced.
    void HandBackAtStandstill();
    bool fMoveToStart();
    // The measurement; true when it succeeded.
    bool fMereni();
    // One of the two measuring moves, armed on the contact (closing or opening) and the
    // button: Next::Contact when the contact ended it, as it should.
    struct Leg {
        uint8_t polarityHigh;
        float z;
        int32_t rate;
        int32_t notEnded;  // the error when nothing stopped the move
        Next afterNotEnded;
        int32_t stopped;  // the error when something else stopped it
    };
    Next MeasuringMove(const Leg& leg, uint8_t armed);
    Next Approach(uint8_t armed);
    Next BackOff(uint8_t armed, bool& success);
    void Return();
    // Waits for the sensor's start button; false when the operator quit meanwhile.
    bool WaitForButton();
    void ReadSenzBtns(uint16_t inputs);
    bool StopInputPressed(uint16_t inputs) const;
    void WaitForStopRelease();
    void Fail(int32_t error);
    bool Arm(uint8_t polarityHigh, uint8_t enableHigh);
    // Drives Z alone to `z` (machine mm) and waits for standstill; true when an armed
    // input or a stop ended the move.
    bool MoveZ(float z, int32_t speed);
    // The inputs 8..15 that caused the last stop ("SR5").
    uint8_t CauseHigh();
    std::string Name() const;

    MeasurementMoves moves_;
    ThreadRunner runner_;
};

}  // namespace mivora
