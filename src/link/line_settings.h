#pragma once
#include <cstdint>

// Line settings of an open serial device: rate, character frame and the raw mode the
// unit's protocol needs. Kept apart from the port itself because the arbitrary-rate
// interface of the kernel cannot share a translation unit with <termios.h>.

namespace mivora {

struct LineSettings {
    int rate = 0;          // bit/s, any value the device accepts (6000000 included)
    char parity = 'n';     // 'n' 'o' 'e' 'm' 's'; any other letter keeps the driver's parity
    uint8_t dataBits = 8;  // 5..8; other values keep the driver's size
    float stopBits = 1;    // <= 1 one, >= 2 two; in between see ConfigureLine
};

// Puts the device into the state the link expects: the given rate and frame, binary
// raw mode without parity checking or flow control, reads that return at once.
// One and a half stop bits are not offered by Linux: a value between 1 and 2 sets two
// stop bits, which a receiver expecting one and a half accepts (and which the usual
// UARTs send as one and a half with five data bits). Errors are not reported: a
// device that refuses a setting keeps its own, as on any serial line.
void ConfigureLine(int fd, const LineSettings& settings);

// The control flags of the character frame: `cflag` with the parity, the data bits and
// the stop bits of the settings applied, exactly as ConfigureLine sets them. Bit values
// are those of the kernel interface (the same as <termios.h>).
uint32_t FrameControlFlags(uint32_t cflag, char parity, uint8_t dataBits, float stopBits);

// What the device is set to now, for diagnostics and tests.
struct LineState {
    int inputRate = 0;
    int outputRate = 0;
    char parity = '?';  // 'n' 'o' 'e' 'm' 's'
    int dataBits = 0;
    int stopBits = 0;
    bool hardwareFlow = false;
    bool softwareFlow = false;
    bool raw = false;                // no echo, no canonical input, no signals, no output processing
    bool readReturnsAtOnce = false;  // VMIN 0, VTIME 0
};
bool ReadLineState(int fd, LineState& state);

// Drops DTR and RTS, so that an adapter wired to reset or gate the unit stays idle.
void HoldModemLinesInactive(int fd);

}  // namespace mivora
