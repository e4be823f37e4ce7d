#pragma once
#include <array>
#include <cstdint>

#include "core/machine_types.h"

// The arithmetic of jogging: the ten directions, the target of one press (a step, one
// motor pulse, or the end of travel) kept inside the travel, and which direction
// buttons show their limit-reached image.

namespace mivora {

enum class JogDir : uint8_t {
    XPlus,
    XMinus,
    YPlus,
    YMinus,
    ZPlus,
    ZMinus,
    XPlusYPlus,
    XPlusYMinus,
    XMinusYPlus,
    XMinusYMinus,
};
inline constexpr int kJogDirCount = 10;

struct JogDirInfo {
    int8_t sx, sy, sz;      // direction per axis: +1, -1 or 0
    const char* buttonLog;  // logged for a button press (nullptr: no line)
    const char* log;        // logged when the move is asked for
    int32_t image;          // button image; the limit-reached image is image + 14
};
const JogDirInfo& JogDirectionInfo(JogDir dir);

// TS_Step values: one motor step, fixed steps in mm, and continuous motion.
inline constexpr double kJogPulse = 0.0;
inline constexpr double kJogContinuous = 9999.0;

// Target of a jog from `pos` (machine mm): in step mode each moving axis advances by the
// step (one motor step of that axis when the step is kJogPulse), in continuous mode it
// heads for the end of travel; every coordinate is then kept inside the travel (X and Y
// from 0 to the limit, Z from its negative limit to 0).
Osy JogTarget(JogDir dir, const Osy& pos, double step, const Osy& krNaMm, const Osy& limity);

// The image of each direction button: the limit-reached one when the machine stands
// exactly at the end of travel in that direction on every axis the direction moves.
std::array<int32_t, kJogDirCount> JogButtonImages(const Osy& pos, const Osy& limity);

}  // namespace mivora
