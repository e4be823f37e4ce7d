#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/unit_options.h"

// The simulated KPX unit: a protocol engine over a machine model that moves in time.
// Bytes received from the line go in through Feed(); the reply bytes come back out
// (one CR-terminated line per request, one per packet). The control methods stand for
// the world around the unit (buttons, tool, faults) and let tests read its true state.
// Every method is safe to call from any thread.

namespace mivora::sim {

// One command the unit answered: every request with a reply, the commands inside an
// accepted packet, and a packet's "*E" entry. Frames refused for a bad checksum and
// swallowed requests are not here.
struct LogEntry {
    uint64_t seq = 0;
    double timeMs = 0;    // simulated time of execution
    std::string frame;    // as received: "!" + command [+ "," + checksum], no CR
    std::string command;  // address + command text, e.g. "0L200,0,100"
    std::string reply;    // the reply as produced, checksum and CR excluded
    int packet = 0;       // packet number (1, 2, ...) for commands inside a packet, else 0
};

// Counts of what the fault injector and the frame checks did.
struct FaultStats {
    size_t framesReceived = 0;
    size_t refused = 0;  // bad checksum or incomplete packet: answered with status 2
    size_t lostRequests = 0;
    size_t lostReplies = 0;
    size_t corruptedReplies = 0;
    size_t spuriousBusy = 0;
    size_t refusedOnPurpose = 0;  // aimed refusals (FaultOptions::refuseNext)
    size_t ignoredWhileSilent = 0;
    size_t packetsAborted = 0;  // an open packet broken off by a frame that cannot belong to it
};

// A snapshot of the unit and its machine.
struct UnitState {
    Axes position{};                   // true physical position, mm, Z up
    std::array<int64_t, 3> counter{};  // as "P4" reports it (Z in the unit's opposite sense)
    uint16_t inputs = 0;               // levels of inputs 0..15 ("I1" low, "I2" high)
    uint16_t intrEnable = 0;           // "SW0,"/"SW1,"
    uint16_t intrPolarity = 0;         // "SW2,"/"SW3,"
    uint16_t intrCause = 0;            // "SR4"/"SR5"
    uint8_t sr6 = 0;                   // bit 4 software stop, bit 6 motion in progress
    bool pending = false;              // status bit 3
    bool halted = false;               // an interrupted path waits for "G" or "D"
    bool setAside = false;             // "K" holds an interrupted path aside
    size_t queued = 0;                 // vectors not yet finished, the running one included
    uint8_t outputs = 0xFF;            // "O0," byte (a cleared bit is an output on)
    int converterPermille = 0;         // last converter "V"
    bool checksumIp = false;           // checksum mode of the interpolator
    bool checksumCnt = false;          // checksum mode of the counter
    int speed = 1000;                  // "V"
    int overridePercent = 100;         // "XM"
    int accel = 40;                    // "A" (thousands of steps/s²)
    int braking = 100;                 // "B"
    int shortVector = 20;              // "$"
    int vectorDelayMs = 0;             // "T"
    bool pathSpeedMode = true;         // "VK" (speed along the path) or "VN" (dominant axis)
    bool sequenceOpen = false;         // between "MU" and "MD"
    double toolLength = 0;
    double timeMs = 0;  // simulated time
};

class Unit {
public:
    explicit Unit(UnitOptions options = {});
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // --- The line ---------------------------------------------------------------------
    // Received bytes in, reply bytes out. Partial lines are kept for the next call.
    std::string Feed(std::string_view bytes);
    // One request line (without CR) in, its reply line (without CR) out; empty when the
    // unit gave no answer (unknown address, lost, silent, or a packet still open).
    std::string Request(std::string_view line);

    // --- Time ---------------------------------------------------------------------------
    // Virtual clock only (false otherwise): moves simulated time on by ms.
    bool Advance(double ms);
    // Virtual clock only: advances until the motion has ended or stands halted by a stop,
    // at most limitMs; true when the unit came to rest.
    bool AdvanceUntilIdle(double limitMs);
    double NowMs() const;

    // --- The world around the unit ------------------------------------------------------
    void Press(int input);  // actuate the switch or button on an input
    void Release(int input);
    void SetToolLength(double mm);
    void SetFaults(const FaultOptions& faults);  // also restarts the fault sequence
    FaultOptions Faults() const;                 // as they stand (aimed counts already counted down)

    // --- Reading its true state ---------------------------------------------------------
    UnitState State() const;
    Axes Position() const;  // true physical position, mm
    std::vector<LogEntry> Log() const;
    // The junctions passed without stopping, in order (cleared with the log).
    std::vector<JunctionPass> Junctions() const;
    void ClearLog();
    // How many times the unit answered exactly this command text (address included)
    // with result 0, i.e. took it and did it.
    size_t ExecutedCount(std::string_view command) const;
    FaultStats Stats() const;
    const UnitOptions& Options() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mivora::sim
