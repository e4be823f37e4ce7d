#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/indexed_array.h"
#include "core/machine_types.h"
#include "core/snapshot.h"

// The state that the tool-length measurement thread writes and the sensor dialog, the
// jog dialog and the tool change read: progress and error codes, the two lamps, the
// operator's stop and the result.

namespace mivora {

// MeaState: progress of the measurement.
enum MeaStateCode : int32_t {
    kMeaInit = -1,
    kMeaDone = 0,
    kMeaWaitButton = 1,
    kMeaMeasuring = 2,
    kMeaReturning = 3,
    kMeaFailed = 4,  // MeaError says why
    kMeaToStart = 5,
    kMeaInterrupted = 10,
};

// MeaError: why a measurement failed (with MeaState kMeaFailed).
enum MeaErrorCode : int32_t {
    kMeaNoError = 0,
    kMeaStuck = 1,            // the contact was closed before the approach
    kMeaNotReached = 2,       // the approach ended without contact
    kMeaApproachStopped = 3,  // another input stopped the approach
    kMeaNotOpened = 4,        // the contact did not open while backing off
    kMeaBackOffStopped = 5,   // another input stopped the back-off
    kMeaUserStop = 6,         // the operator stopped
    kMeaComm = 7,             // the link failed
    kMeaMoveStopped = 8,      // the move to the measuring position was stopped
    kMeaBusy = 9,             // another job holds the machine
    kMeaOutOfTravel = 10,     // the measuring position lies outside the travel
};

extern std::atomic<int32_t> MeaState;
extern std::atomic<int32_t> MeaError;
// The operator stopped with a key.
extern std::atomic<bool> MeaUserStop;
// The operator stopped (dialog's Cancel, a key, or the Stop input): TS_SenzQuit.
extern std::atomic<bool> SenzQuit;
// Lamps: the sensor's start button is pressed / the tool is not on the contact.
extern std::atomic<bool> SenzButtonLamp;
extern std::atomic<bool> SenzMeasureLamp;
// Last measurement succeeded, and its result (machine mm; Z holds the measured value).
extern std::atomic<bool> SenzorMereniOk;
extern Snapshot<Osy> SenzorMeaResult;

// A running program's tool change owns the fixed-sensor measurement: a repeat is asked of
// it, so that the cycle's thread measures again and no second thread moves the machine.
extern std::atomic<bool> ToolChangeOwnsSensor;
// From the tool change handing the machine to the measurement until it has taken it back.
extern std::atomic<bool> ToolChangeMeasuring;

void ResetMeasurementState();

struct ColouredText {
    std::string text;
    uint32_t colour;
};

// The cause of a stop as the state line names it.
struct StopCause {
    bool userStop = false;                                    // MeaUserStop
    bool software = false;                                    // IntrSoftware
    uint16_t inputs = 0;                                      // IntrInputs
    bool inputStop = false;                                   // InputStop
    int32_t inStopNum = 0;                                    // InStopNum
    const IndexedArray<std::string, 0, 15>* names = nullptr;  // IntrName
};

// LabSenzState for a state and error; empty text for an unknown state.
ColouredText MeaStateText(int32_t state, int32_t error, const StopCause& cause);

}  // namespace mivora
