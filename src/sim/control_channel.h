#pragma once
#include <string>
#include <string_view>

#include "sim/unit.h"

// The line commands that stand for the world around a unit (kpxsim reads them from
// its standard input):
//   press N | release N     actuate / let go the switch or button on input N (0..15,
//                           or start, stop, button for the start, stop and sensor buttons)
//   tool MM                 tool length (the tip is MM below the machine Z)
//   fault KIND VALUE        lost-request|lost-reply|corrupt|busy RATE (0..1),
//                           lose-next|corrupt-next N (the next N replies),
//                           silent on|off, seed N; "fault off" clears every fault
//   state                   one line: true position, counter, inputs, outputs, converter,
//                           interruption registers, motion state, simulated time
//   log [clear]             the executed commands, one "log" line each, then "end"
//   advance MS              move a virtual clock on
//   help, quit

namespace mivora::sim {

struct ControlAnswer {
    std::string text;  // one or more lines, each ending in '\n'
    bool quit = false;
};

ControlAnswer RunControlCommand(Unit& unit, std::string_view line);

// "state pos=35.000,42.000,-12.000 counter=0,0,0 inputs=7FFF ..." (one line, no '\n').
std::string FormatState(const UnitState& state);

}  // namespace mivora::sim
