#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// What a simulated KPX unit is made of: its modules, its machine and its clock.
// Defaults match the station's default configuration, so a fresh station talks to a
// fresh unit without any setting changed.

namespace mivora::sim {

// A per-axis value in millimetres, X, Y, Z; Z in the machine's sense (up is positive).
using Axes = std::array<double, 3>;

// How simulated time passes.
enum class ClockMode {
    Scaled,   // wall-clock time multiplied by `timeScale` (1 = real time, 20 = twenty times faster)
    Virtual,  // time stands until Unit::Advance (or `virtualMsPerRequest`) moves it
    // Motion takes no time: it runs only while the station waits for it (for room in the
    // queue, for the end of the motion, polling a read), so the queue runs dry only where a
    // real unit's would; while the unit stands, time passes at real time (dwells, the
    // station's own work). Seen from outside the line the motion is done.
    Instant,
};

// Faults the unit injects, reproducible from the seed. Rates are probabilities per
// request (0 = never, 1 = always).
struct FaultOptions {
    uint32_t seed = 1;
    double lostRequestRate = 0;   // the request is swallowed: not executed, no reply
    double lostReplyRate = 0;     // the request is executed, its reply never sent
    double corruptReplyRate = 0;  // the request is executed, one reply byte is damaged
    double busyRate = 0;          // a vector or packet is answered "busy" (1) without executing
    bool silent = false;          // the unit neither executes nor answers anything
    // Aimed faults for a test: the next n replies the unit sends are lost / damaged
    // (the commands themselves are executed). Counted down as they happen.
    int loseNextReplies = 0;
    int corruptNextReplies = 0;
    // The next n commands (a packet counts by its "*E" entry) whose text, address included,
    // starts with `refusePrefix` (any command when empty; never ">" or "?") are refused
    // with status 6 and not executed.
    int refuseNext = 0;
    std::string refusePrefix{};
};

struct UnitOptions {
    // Module addresses. The interpolator and the counter may share one; the converter
    // needs its own, or 'N' when none is fitted.
    char ipAdr = '0';
    char cntAdr = '0';
    char frekvAdr = '7';

    std::string identification = "A1B2C3D4";  // the "Q" reply
    // "?" texts. An empty interpolator text is made from maxStepRate:
    // "KPX-IP v2.04/<maxStepRate/1000> kSt/s".
    std::string ipVersion;
    std::string cntVersion = "KPX-PC v1.12";
    std::string frekvVersion = "KPX-FM VFD IP20 v1.03";
    int maxStepRate = 100000;  // highest step rate of the dominant axis, steps/s

    // Machine.
    Axes stepsPerMm{200, 200, 200};
    Axes limits{210, 190, -50};                         // travel: X 0..x, Y 0..y, Z z..0
    std::array<bool, 3> refAtOrigin{true, true, true};  // reference switch at the origin end
    double switchBeyondTravel = 0.2;                    // a switch closes this far beyond its travel end
    double hardStopBeyondTravel = 2.0;                  // the axis stalls this far beyond its travel end
    Axes start{35.0, 42.0, -12.0};                      // true position at power-up
    bool counterAtPosition = false;                     // power-up counter = position (else all zero)

    // Inputs: bit n = level of input n while nothing actuates it. Switches and buttons
    // read 1 released and 0 pressed; the tool sensor contact (15) reads 1 when closed.
    uint16_t idleLevels = 0x7FFF;
    int startInput = 6;
    int stopInput = 7;
    double sensorSurfaceZ = -27.0;  // machine Z of the sensor top, met by the tool tip
    double toolLength = 0.0;        // the tool tip is this far below the machine Z

    size_t queueCapacity = 32;  // vectors the interpolator holds, the running one included

    ClockMode clock = ClockMode::Scaled;
    double timeScale = 1.0;            // Scaled only
    double virtualMsPerRequest = 0.0;  // Virtual only: each received frame advances time

    FaultOptions faults;
};

// A junction that a "C" vector ran through without stopping: the vector that ended there
// (1 = the first vector the unit queued) and the dominant-axis rate at that moment, steps/s.
struct JunctionPass {
    uint64_t vector = 0;
    double rate = 0;
};

// The wired inputs.
inline constexpr int kRefSwitchInputX = 0;  // Y is 1, Z is 2
inline constexpr int kSensorButtonInput = 14;
inline constexpr int kSensorContactInput = 15;

}  // namespace mivora::sim
