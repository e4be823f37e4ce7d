#pragma once
// The machine's travel and the soft limits every move is held to once the machine is
// referenced. Machine coordinates in mm: X and Y run from 0 to Limity, Z from Limity.z
// (below) up to 0 (the top).
#include "core/machine_types.h"

namespace mivora {

struct Travel {
    Osy lo;
    Osy hi;
};

// The travel of a machine with the given limits.
Travel MachineTravel(const Osy& limity);

enum class TravelAxis : int { None = -1, X = 0, Y = 1, Z = 2 };

// The first axis of `point` outside `travel` by more than `slack` (per axis, mm; the few
// counts a braking axis creeps on); None when the point is inside.
TravelAxis OutsideTravel(const Travel& travel, const Osy& point, const Osy& slack = {});

// The first axis on which the move `from` -> `to` leaves travel or goes further out of it;
// None when the move is allowed. A move from outside travel back towards it is allowed, so
// a machine that stands outside can be brought back.
TravelAxis MoveLeavesTravel(const Travel& travel, const Osy& from, const Osy& to, const Osy& slack = {});

// "X", "Y" or "Z".
const char* TravelAxisName(TravelAxis axis);

}  // namespace mivora
