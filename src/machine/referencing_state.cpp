/*
 * Holds the progress shared by the referencing thread and the dialog as atomics, so that both
 * sides use it without a lock, and turns progress codes into the operator's text.
 */
#include "machine/referencing_state.h"

namespace mivora {

std::array<std::atomic<int32_t>, 3> RefAxisStatus{kRefInit, kRefInit, kRefInit};
// DrawAxis reads the distance when it sees kRefOk, so a writer must store it before posting that
// code.
std::array<std::atomic<float>, 3> RefDistance{8888.0f, 8888.0f, 8888.0f};
std::atomic<bool> RefIdle{true};
std::atomic<bool> ParkPlanned{false};
std::atomic<bool> Parking{false};

// Call it only while no thread runs: setting RefIdle would let StartRefMach begin a second one.
void ResetReferencingState()
{
    for (int a = 0; a < 3; ++a) {
        RefAxisStatus[a] = kRefInit;
        RefDistance[a] = 8888.0f;
    }
    RefIdle = true;
    ParkPlanned = false;
    Parking = false;
}

std::string RefStatusText(int32_t code)
{
    switch (code) {
        case kRefInit:
            return "- inicializace -";
        case kRefOk:
            return "OK!";
        case kRefNotLeft:
            return "chyba:neodjeto";
        case kRefNotFound:
            return "chyba:nenalezen";
        case kRefStopped:
            return "zastaveno";
        case kRefRetracting:
            return "odjezd";
        case kRefFound:
            return "nalezen, referuji";
        case kRefSearching:
            return "hledám ref. sp.";
        case kRefWaiting:
            return "čeká";
        case kRefNotUsed:
            return "nebude referováno";
        case kRefCommError:
            return "chyba:komunikace";
        default:
            return {};
    }
}

}  // namespace mivora
