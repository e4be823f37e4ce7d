#pragma once
// The lamps of the configuration dialog: the 16 input lamps of the inputs page, which
// show the effect of a polarity or interruption choice at once (before OK), and the four
// output-test lamps of the outputs page.
#include <array>
#include <cstdint>

#include "core/machine_types.h"

namespace mivora {

inline constexpr uint32_t kInputLampRed = 0xFFFF0000;     // active, interrupts
inline constexpr uint32_t kInputLampYellow = 0xFFFFFF00;  // active, does not interrupt
inline constexpr uint32_t kInputLampGreen = 0xFF008000;   // inactive
inline constexpr uint32_t kOutputLampOn = 0xFFFF0000;
inline constexpr uint32_t kOutputLampOff = 0xFF880000;

struct InputLamp {
    bool changed = false;  // redraw this lamp
    char state = '0';      // the state label
    bool glow = false;
    uint32_t color = kInputLampGreen;
};

class InputLampModel {
public:
    // When the dialog is shown: the chosen values from the words, every state unknown.
    void Start(uint16_t polarity, uint16_t enable);
    // A list of input n changed to position `pos` (0 or 1).
    void SetPolarity(int n, int pos);
    void SetInterrupt(int n, int pos);
    // One timer tick with the input word just read (0 when the read failed): the lamps
    // whose state, polarity or interruption changed since the last tick.
    std::array<InputLamp, 16> Tick(uint16_t word);

    TInputArray TS_TempInPol{};
    TInputArray TS_TempInEnab{};
    TInputArray TS_LastInPol{};
    TInputArray TS_LastInEnab{};
    TInputArray TS_LastInState{};
};

struct OutputLamp {
    uint32_t color = kOutputLampOff;
    bool glow = false;
};
// An output-test lamp for the output's state in RStatus.
OutputLamp OutputTestLamp(bool active);

}  // namespace mivora
