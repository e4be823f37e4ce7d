#pragma once
#include <memory>

#include "machine/motion_settings.h"
#include "machine/motion_state.h"

namespace mivora {

// The part of a machine job that reads where the machine is: the position counter, read
// until the machine stands or once for the display, with the retries of the settings.
// The reading goes into the job's motion state (counter and machine mm) and to the
// window's live position.
class MotionPosition {
public:
    // `workOrigin` is the job's work origin in machine mm, for the program's coordinates.
    MotionPosition(std::shared_ptr<const MotionSettings> settings, MotionState& state, const Osy& workOrigin);
    MotionPosition(const MotionPosition&) = delete;
    MotionPosition& operator=(const MotionPosition&) = delete;

    // Reads the counter until two successive reads agree (the machine stands).
    void CtiPolohu();
    // One read, for the display while moving.
    void CtiPolohuJednou();

    // Conversions with the job's steps per mm, squareness and work origin.
    OsyInt MmNaKroky(const Osy& mm) const;
    Osy KrokyNaMm(const OsyInt& steps) const;
    OsyInt ProgramNaKroky(const Osy& program) const;

private:
    // Up to ErrAtempts + 1 attempts, ErrSleep ms apart.
    void CtiPolohuOpakovane(bool untilStill);
    bool CtiPolohuPokus(bool untilStill);
    void SetPosition(const OsyInt& counts);

    std::shared_ptr<const MotionSettings> settings_;
    MotionState& state_;
    const Osy& workOrigin_;
};

}  // namespace mivora
