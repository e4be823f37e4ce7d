#pragma once
#include <cstdint>

#include "core/machine_types.h"
#include "machine/motion_settings.h"

namespace mivora {

class MotionLayer;

// The part of a machine job that handles an interruption (the Stop button, an armed input,
// the operator's stop): the machine made safe, the tool lifted, the operator's decision
// on the panel, the return to the cut and the resumed path; or the end, parked or where it
// stands. It arms the interrupt inputs and reads an interruption's cause. It works on the
// motion of the job that holds it.
class MotionInterruption {
public:
    explicit MotionInterruption(MotionLayer& motion);
    MotionInterruption(const MotionInterruption&) = delete;
    MotionInterruption& operator=(const MotionInterruption&) = delete;

    // Arms the interrupt inputs (enable and polarity words); false and "Err:Init intr sys"
    // logged when the unit refuses.
    bool NastavPreruseni(uint16_t enable, uint16_t polarita);
    // Reads which inputs (or the software stop) caused the last interruption.
    void CtiPricinuPreruseni();
    // The handling: make safe, lift, let the operator decide, return and resume. "End"
    // leaves CommFailure set. May be entered again while it runs (IntrLevel).
    void Preruseni();

private:
    // What one handling keeps while the tool is lifted.
    struct PreruseniStav {
        OsyInt newAbs, lastAbs, nextAbs, oldAbs;
        double refZ{};      // work origin Z when the handling began
        int32_t zBefore{};  // Z step where the tool was stopped
    };
    struct Zapnute {
        bool spindle, laser, coolant, airBlow;
    };
    const MotionSettings& Settings() const;
    void PreruseniKroky(int32_t level);
    // Spindle, coolant, laser and air blow off, then a position read.
    bool VypniVystupy();
    bool PosliACekej();
    bool Zdvihni(PreruseniStav& s);
    bool Rozhodnuti(const Zapnute& was);
    void UkonciAZaparkuj();
    // The end chosen for a signal: no park, the machine stays where the stop left it.
    void EndWhereItStands();
    bool VratSe(const PreruseniStav& s);
    // Restores the motion state after a lift, shifted by the work origin's change `d`.
    bool Obnov(const PreruseniStav& s, int32_t d);
    int32_t RychlostZdvihu() const;
    int32_t RychlostPosuvu() const;

    MotionLayer& m_;
};

}  // namespace mivora
