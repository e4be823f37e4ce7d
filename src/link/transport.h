#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/machine_types.h"

// The single path to the unit. A command text is the module address, the command
// letters and the parameters ("0P4", "0C120,-40"); the transport frames it
// ("!" + text [+ "," + checksum] + CR), writes it, judges the one-line reply, repeats or
// repairs a lost exchange with the unit's repeat-last-reply request (">"), and during a
// program cycle gathers interpolator motion commands into packets.
//
// Every sending call returns one result code and leaves the calling thread's own flags of
// core/machine_state.h behind: LastReply (the reply, status first, checksum removed),
// ReplyFlag (the reply signalled an interruption), CommFailure (the command finally
// failed; the caller stops what it does). One exchange runs at a time: a caller that
// meets another thread's exchange waits for its turn, so two callers never interleave on
// the line. One that gets no turn within the wait limit gets kNoReply with CommFailure
// set, never a command done. Nothing is sent unless LinkReady is set.

namespace mivora {

// Result codes: 0 done, 1 not accepted now (send again later), 2..7 the unit's errors,
// then the link's own.
inline constexpr uint8_t kCmdDone = 0;
inline constexpr uint8_t kCmdBusy = 1;
inline constexpr uint8_t kCmdNonsense = 16;  // the reply does not start with a hex digit
inline constexpr uint8_t kCmdNoReply = 17;   // no (or empty) reply, link not ready, busy
inline constexpr uint8_t kCmdChecksum = 18;  // the reply's checksum is wrong

// Fixed waits of the protocol (milliseconds). The defaults are the unit's; tests and
// the simulator shorten them.
struct LinkTiming {
    int packetReplyLimit = 1000;  // reply to a whole packet
    int discardLimit = 200;       // reading away the rest of a failed exchange
    int errorPause = 10;          // around that discarding read
    int packetErrorPause = 5;     // after a packet reply other than 0
    int packetRetryPause = 10;    // before a packet is repaired or sent again
    int checkSumModeLimit = 200;  // each reply of the checksum-mode switch
    int exchangeWait = 5000;      // a caller's wait for another caller's exchange to end
};
void SetLinkTiming(const LinkTiming& timing);
LinkTiming CurrentLinkTiming();

// The transport works on its own copy of the link settings (ComType, CheckSum,
// PackLen, the module addresses, the RGlob time limits, attempts and pauses, the
// unit identification, the program folder, KrNaMm), so that a machine thread never
// reads values the window thread may be editing. Called on the window thread by every
// connection and after the configuration changed; tests call it after setting values.
void RefreshLinkSettings();

// One command with its repeats and repair. Position reads ("P4") come here directly.
uint8_t SendCmd(std::string_view cmd);

// The entry point for every other command. Outside packet mode it is SendCmd. In
// packet mode interpolator 'C', 'B' and 'V' commands are queued (result 0 at once) and
// go out as one packet when the queue is full or another command arrives; that other
// command goes out after the packet. An empty `cmd` resends a packet that the unit
// refused while signalling an interruption (PacketResume), once the interruption has
// been handled. A command that sits in the queue has been accepted: its result is 0
// even when the packet then waits for such a resend; it is never sent twice.
uint8_t SendQueued(std::string_view cmd);

// Packet mode: on at cycle start with the PackEn setting, off when the cycle ends.
// Both empty the queue and forget a waiting resend.
void SetPacketMode(bool on);
bool PacketModeOn();
bool PacketResumePending();
std::size_t PacketQueueSize();  // commands waiting, without the start and end entries
// Sends whatever is queued now (as a packet or one by one); 0 when nothing waits.
// The cycle calls it before it ends so that its last moves are not left in the queue.
uint8_t FlushPacket();

// Back to the process-start state of the packet layer (mode off, nothing queued or
// waiting, no packet or request remembered). For tests and a fresh start only.
void ResetPackets();

// One framed exchange without repeats: write, read, judge; sets LastReply and
// ReplyFlag. Only for a caller that holds the exchange (ExchangeBusy) or for service
// use; everything else goes through SendCmd or SendQueued.
uint8_t ExchangeOnce(std::string_view cmd);

// The transport's own position read: CntAdr + "P4" through SendCmd, at most
// ErrAtempts + 1 reads ErrSleep apart while the reply cannot be parsed. On success the
// counts (Z in the machine's sense) are returned and the position in millimetres is
// published to LiveFyzickaPoloha for the window. False when no reply came or the
// reply stayed unreadable (then CommFailure is set).
bool ReadMachinePosition(OsyInt& counts);

// The unit's stop ("H" to the interpolator) written at once, past any running
// exchange, its reply not awaited: for a process that ends on the operator's second
// interrupt.
void SendStopNow();

// The final-failure message (only when RGlob.HlasitChybyKomunikace is set):
// "Chyba komunikace: <reason>" with the module's name and address.
void ShowCommError(uint8_t code, char addr);

// The reason text of a result code, as the communication-error message words it.
std::string CommErrorReason(uint8_t code);

}  // namespace mivora
