#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

// The state that the referencing thread writes and the referencing dialog's timer reads:
// per-axis progress codes, the distances found, and whether a referencing or its parking
// runs. Axis index 0 is X, 1 Y, 2 Z.

namespace mivora {

// Progress of one axis.
enum RefAxisCode : int32_t {
    kRefInit = -1,       // "- inicializace -"
    kRefOk = 0,          // referenced
    kRefNotLeft = 1,     // the switch did not release while backing off
    kRefNotFound = 2,    // the search ended without reaching the switch
    kRefStopped = 3,     // the operator stopped it (or parking failed)
    kRefRetracting = 4,  // driving from the released switch to the reference point
    kRefFound = 5,       // backing off the switch
    kRefSearching = 6,   // driving towards the switch
    kRefWaiting = 7,     // its turn has not come yet
    kRefNotUsed = 8,     // the axis is not referenced
    kRefCommError = 10,  // the link failed
};

extern std::array<std::atomic<int32_t>, 3> RefAxisStatus;
// How far each axis was from its new reference point, mm (8888 until it is known).
extern std::array<std::atomic<float>, 3> RefDistance;
// True while no referencing thread runs.
extern std::atomic<bool> RefIdle;
// Parking after referencing is wanted (decided when the dialog starts) / runs now.
extern std::atomic<bool> ParkPlanned;
extern std::atomic<bool> Parking;

// The axis letters in the order of the indexes.
inline constexpr char kAxisLetter[3] = {'X', 'Y', 'Z'};

// Back to the process-start state: no referencing runs, every code kRefInit.
void ResetReferencingState();

// The dialog's text for a progress code; empty for an unknown code.
std::string RefStatusText(int32_t code);

}  // namespace mivora
