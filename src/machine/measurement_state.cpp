/*
 * Holds the shared values of the tool-length measurement, resets them, and turns a state, an error
 * and a stop cause into the coloured line the operator reads. MeaStateText chooses by state and
 * goes on to FailureText only for kMeaFailed, which calls StopText for the two errors that name a
 * stop. The text functions read nothing but their arguments, so the caller decides when the shared
 * values are sampled.
 */
#include "machine/measurement_state.h"

#include <bit>

#include "machine/setup_dialog_model.h"

namespace mivora {

std::atomic<int32_t> MeaState{kMeaInit};
std::atomic<int32_t> MeaError{kMeaNoError};
std::atomic<bool> MeaUserStop{false};
std::atomic<bool> SenzQuit{false};
std::atomic<bool> SenzButtonLamp{false};
std::atomic<bool> SenzMeasureLamp{false};
std::atomic<bool> SenzorMereniOk{false};
Snapshot<Osy> SenzorMeaResult;
std::atomic<bool> ToolChangeOwnsSensor{false};
std::atomic<bool> ToolChangeMeasuring{false};

// Each value is stored on its own, so a thread that reads during the reset can see old and new
// values side by side.
void ResetMeasurementState()
{
    MeaState = kMeaInit;
    MeaError = kMeaNoError;
    MeaUserStop = false;
    SenzQuit = false;
    SenzButtonLamp = false;
    SenzMeasureLamp = false;
    SenzorMereniOk = false;
    SenzorMeaResult.Store(Osy{});
    ToolChangeOwnsSensor = false;
    ToolChangeMeasuring = false;
}

namespace {

ColouredText StopText(const StopCause& cause)
{
    // The highest set bit names the input: 0x0024 has ten leading zeros in 16 bits, so 15 - 10
    // gives In5, although In2 is set too. Without a set bit the index is 0, which is still valid
    // for names.
    const int input = cause.inputs ? 15 - std::countl_zero(cause.inputs) : 0;
    // An input stop counts as the operator's only when the input found above is inStopNum; other
    // inputs are reported by number and name.
    if (cause.userStop || cause.software || (cause.inputStop && cause.inStopNum == input)) {
        return {"- Zastaveno uživatelem -", kArgbRed};
    }
    const std::string name = cause.names ? (*cause.names)[input] : std::string();
    return {"- Zastaveno: In" + std::to_string(input) + " (" + name + ") -", kArgbRed};
}

ColouredText FailureText(int32_t error, const StopCause& cause)
{
    switch (error) {
        case kMeaStuck:
            return {"- Chyba: senzor nepřipojen/stisknut -", kArgbRed};
        case kMeaNotReached:
            return {"- Chyba: nedojeto k senzoru -", kArgbRed};
        case kMeaApproachStopped:
            return {"- Přerušeno během pohybu k senzoru -", kArgbRed};
        case kMeaNotOpened:
            return {"- Chyba: nástroj neodjel ze senzoru -", kArgbRed};
        case kMeaBackOffStopped:
            return {"- Přerušeno během odjezdu -", kArgbRed};
        case kMeaUserStop:
        case kMeaMoveStopped:
            return StopText(cause);
        case kMeaComm:
            return {"- Chyba:komunikace -", kArgbRed};
        case kMeaBusy:
            return {"- Stroj je obsazen jinou činností -", kArgbRed};
        case kMeaOutOfTravel:
            return {"- Chyba: měřicí poloha mimo prostor stroje -", kArgbRed};
        default:
            return {{}, kArgbRed};
    }
}

}  // namespace

ColouredText MeaStateText(int32_t state, int32_t error, const StopCause& cause)
{
    switch (state) {
        case kMeaInit:
            return {"- inicializace -", kArgbYellow};
        case kMeaDone:
            return {"- OK, měření dokončeno -", kArgbGreen};
        case kMeaWaitButton:
            return {"- čekám na tlačítko -", kArgbYellow};
        case kMeaMeasuring:
            return {" - měřím -", kArgbYellow};
        case kMeaReturning:
            return {"- návrat na start měření", kArgbGreen};
        case kMeaFailed:
            return FailureText(error, cause);
        case kMeaToStart:
            return {"- odjezd na polohu měření -", kArgbYellow};
        case kMeaInterrupted:
            return {"- Přerušeno během pohybu k senzoru -", kArgbRed};
        default:
            return {{}, kArgbYellow};
    }
}

}  // namespace mivora
