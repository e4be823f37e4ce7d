#pragma once
#include <cstdint>

#include "core/machine_types.h"

// The run-time motion state that passes from one machine job to the next: where the
// machine stands and what the unit's interpolator was last told. A job takes it when it
// is made and hands it back when it ends, as one piece.

namespace mivora {

struct MotionState {
    OsyInt CountPos;    // the counter's last reading
    Osy FyzickaPoloha;  // the same in machine mm
    OsyInt LastAbs;     // where the last vector sent ends
    OsyInt NewAbs;      // the target of the vector being sent
    OsyInt OldAbs;      // where the last vector sent began
    int32_t LastV{};    // the last speed value the unit took
    int32_t LastB{};    // the last braking speed sent
    int32_t BrzdnaRychlost{};
};

// The state the last job handed back (window thread, before a job starts).
MotionState TakeMotionState();
// The one place a job hands its state back for the next one.
void HandBackMotionState(const MotionState& state);

}  // namespace mivora
