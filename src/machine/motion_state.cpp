/*
 * Copies the motion state field by field between the globals and a job's own record. Both
 * functions must list the same fields, or the next job would start from a stale value.
 */
#include "machine/motion_state.h"

#include "core/machine_state.h"

namespace mivora {

MotionState TakeMotionState()
{
    MotionState s;
    s.CountPos = CountPos;
    s.FyzickaPoloha = FyzickaPoloha;
    s.LastAbs = LastAbs;
    s.NewAbs = NewAbs;
    s.OldAbs = OldAbs;
    s.LastV = LastV;
    s.LastB = LastB;
    s.BrzdnaRychlost = BrzdnaRychlost;
    return s;
}

void HandBackMotionState(const MotionState& s)
{
    CountPos = s.CountPos;
    FyzickaPoloha = s.FyzickaPoloha;
    LastAbs = s.LastAbs;
    NewAbs = s.NewAbs;
    OldAbs = s.OldAbs;
    LastV = s.LastV;
    LastB = s.LastB;
    BrzdnaRychlost = s.BrzdnaRychlost;
}

}  // namespace mivora
