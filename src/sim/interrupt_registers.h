#pragma once
#include <cstdint>

// The counter module's interruption words: which inputs may stop the motion
// ("SW0,"/"SW1,"), at which level each of them is active ("SW2,"/"SW3,"), and which of
// them stopped it last ("SR4"/"SR5").

namespace mivora::sim {

struct InterruptRegisters {
    uint16_t enable = 0;
    uint16_t polarity = 0;
    uint16_t cause = 0;

    // The enabled inputs whose level equals their polarity bit.
    uint16_t Firing(uint16_t inputs) const { return static_cast<uint16_t>(enable & ~(inputs ^ polarity)); }
};

}  // namespace mivora::sim
