#pragma once
#include <atomic>
#include <cstdint>

#include "core/machine_state.h"
#include "machine/motion_outputs.h"

// The switched outputs besides the spindle: coolant, air blow and laser. Each is one
// active-low bit of the interpolator's output byte Port0, a status byte of RStatus, a
// timing record, and the log texts of its switching. The table is shared by the machine
// threads' switches and by the configuration dialog's test switches.

namespace mivora {

struct OutputKind {
    uint8_t bit;
    std::atomic<bool> RStatusRecord::*status;
    ROut MotionOutputs::*threadRecord;  // the job's copy
    ROut* globalRecord;
    const char* onText;   // "Sys:Output=" + onText + " Start" / " End" / " End (Intr)"
    const char* offText;  // "Sys:Output=" + offText + " Start" / " End"
};

extern const OutputKind kChlazeniOut;
extern const OutputKind kOfukOut;
extern const OutputKind kLaserOut;

// The configuration dialog's test switches: the global Port0, IpAdr and record, the same
// log lines, no dwell. False when the output already is in the requested state.
bool TestOutputSwitch(const OutputKind& kind, bool on);

// Whole seconds of a start dwell still to wait when the output was switched on at
// `onTimeDays` (0: not on) and it is now `nowDays`.
int32_t ZbytekProdlevy(double startDwell, double onTimeDays, double nowDays);

// A switch in direction `dir` at the speed `otacky` is a start: the spindle is asked to
// turn at a speed above 0 and does not turn yet. That holds too after M3 given at speed 0,
// which only asked for it: the speed that follows starts it.
bool StartVretena(uint8_t dir, int32_t otacky, bool spindleActive);

// True when some armed input is at its active level: enable bit set and the input's
// state equal to its polarity bit.
bool AktivniVstup(uint16_t inputs, uint16_t enable, uint16_t polarita);

}  // namespace mivora
