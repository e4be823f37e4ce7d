#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// The one serial port through which the program talks to the unit. It knows nothing
// of the protocol: it opens a numbered COM port, writes text, and assembles reply
// lines ended by CR. One port is open at a time, shared by the whole program; the
// transport lets one exchange run at a time.

namespace mivora {

// Baud-rate table indexed by the Baud setting.
inline constexpr int kBaudTable[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600, 6000000};
inline constexpr int kBaudTableSize = sizeof(kBaudTable) / sizeof(kBaudTable[0]);

// The rate of a baud index; 0 for an index outside the table.
int BaudRate(int baudIndex);

// True only between a successful ComOpen and the next ComClose or failed ComOpen.
extern std::atomic<bool> PortOpen;

// Set when the open port hung up or failed (the device or the unit's end went away):
// reads then return at once instead of waiting out their limits. Cleared by ComOpen.
extern std::atomic<bool> LineGone;

// Opens COM `port` (resolved by the rule of core/com_ports.h under RGlob.ProgramDir)
// exclusively, with the rate of `baudIndex`, the parity letter, data and stop bits,
// raw and without flow control, DTR and RTS inactive. Sets RStatus.PortStatus (2 open,
// 0 failed). On failure, with `showError`, tells the operator
// "Com port <device> není možné otevřít" (error, help 22), or, when another program
// holds the device, "Com port <device> používá jiný program" (error, help
// kHelpPortInUse; also logged), or, when the user may not open it, the same with the
// fix (link/serial_port_failure.h; also logged). A path that is not a terminal device does
// not count as a port.
bool ComOpen(uint8_t port, uint8_t baudIndex, char parity, uint8_t dataBits, float stopBits, bool showError);

// PortOpen := false, PortStatus := 1, releases the device.
void ComClose();

// Device path of the open port, or the one the last ComOpen tried.
std::string ComDeviceName();

// Discards what waits in the input (stale replies, up to 256 bytes, and any partial
// line), then writes all bytes of `text` (single-byte characters). Nothing happens
// while the port is closed.
void ComWrite(std::string_view text);

// Writes all bytes of `text` and keeps what waits in the input: for a request whose
// answer follows replies that are still owed to an earlier write.
void ComWriteKeepingInput(std::string_view text);

// Writes `text` at once, without waiting for an exchange that holds the port: only
// for the last stop of a process that is about to end.
void ComWriteNow(std::string_view text);

// Waits up to `timeLimitMs` for a line ended by CR, without spinning: true with the
// characters before the CR in `line` (LF included, CR excluded); false at the deadline,
// `line` unchanged. Characters of an unfinished line stay for the next call. A closed
// port gives no bytes, so the call waits out its limit; a port whose line is gone
// (LineGone) returns false at once.
bool ComReadLine(int timeLimitMs, std::string& line);

// The 256-cell line assembler: a ring with one-byte write and read positions. A line
// holds at most 255 characters; when more arrive before the CR, the oldest are
// dropped, so that the line keeps its newest characters instead of wrapping to empty.
class LineAssembler {
public:
    // Takes one received byte; true when it was the CR that completes `line`.
    bool Push(char byte, std::string& line);
    // Forgets an unfinished line.
    void Clear() { read_ = write_; }

private:
    char cells_[256]{};
    uint8_t write_ = 0;
    uint8_t read_ = 0;
};

}  // namespace mivora
