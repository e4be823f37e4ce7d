/*
 * Turns the current input word into redraw orders for 16 lamps and maps an output's state to a
 * lamp. Start seeds the remembered values, the setters alter only the chosen ones, and Tick
 * compares both sets and reports differences.
 */
#include "config/config_lamps.h"

namespace mivora {

void InputLampModel::Start(uint16_t polarity, uint16_t enable)
{
    for (int n = 0; n < 16; ++n) {
        TS_TempInPol[n] = TS_LastInPol[n] = (polarity >> n) & 1;
        TS_TempInEnab[n] = TS_LastInEnab[n] = (enable >> n) & 1;
        // A bit is 0 or 1, so 2 matches neither and the first Tick reports all 16 lamps.
        TS_LastInState[n] = 2;
    }
}

void InputLampModel::SetPolarity(int n, int pos)
{
    if (n >= 0 && n < 16)
        TS_TempInPol[n] = pos == 1 ? 1 : 0;
}

void InputLampModel::SetInterrupt(int n, int pos)
{
    if (n >= 0 && n < 16)
        TS_TempInEnab[n] = pos == 1 ? 1 : 0;
}

std::array<InputLamp, 16> InputLampModel::Tick(uint16_t word)
{
    std::array<InputLamp, 16> lamps{};
    for (int n = 0; n < 16; ++n) {
        const uint8_t b = (word >> n) & 1;
        if (b == TS_LastInState[n] && TS_TempInPol[n] == TS_LastInPol[n] && TS_TempInEnab[n] == TS_LastInEnab[n])
            continue;
        InputLamp& lamp = lamps[n];
        lamp.changed = true;
        lamp.state = b ? '1' : '0';
        // With polarity bit 0, level 0 is the active one, so a word of 0 lights that lamp.
        if (b == TS_TempInPol[n]) {  // at its active level
            lamp.glow = true;
            lamp.color = TS_TempInEnab[n] == 1 ? kInputLampRed : kInputLampYellow;
        }
        TS_LastInState[n] = b;
        TS_LastInPol[n] = TS_TempInPol[n];
        TS_LastInEnab[n] = TS_TempInEnab[n];
    }
    return lamps;
}

OutputLamp OutputTestLamp(bool active)
{
    return active ? OutputLamp{kOutputLampOn, true} : OutputLamp{kOutputLampOff, false};
}

}  // namespace mivora
