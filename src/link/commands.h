#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/indexed_array.h"
#include "core/machine_types.h"

// The unit's command set, written once. Every machine thread calls these routines
// with its own copies (TH_ fields) of the addresses and parameters; they go through
// the transport (transport.h), so the shared flags (CommFailure, ReplyFlag, LastReply)
// tell the caller what happened after each call. Reply data is the reply after its
// status character and the character that follows it.

namespace mivora {

// The module addresses a caller works with ('N' for a converter that is not fitted).
struct KpxAddresses {
    char ip = '0';
    char cnt = '0';
    char frekv = '7';
};

// ---- Position ("P4") ----

// Data "x,y,z," of a position reply (after the first two characters): three decimal
// counts, each followed by a comma. Z is negated to the machine's sense.
bool ParsePositionData(std::string_view data, OsyInt& counts);

enum class PositionRead {
    kRead,       // counts filled in
    kNoReply,    // the exchange brought no reply text; nothing changed
    kUnreadable  // a reply came but its data is not a position; CommFailure is set
};
// One "P4" exchange with the counter (SendCmd: position reads never go into packets).
PositionRead ReadCounter(char cntAdr, OsyInt& counts);

// Counts to millimetres with the XY squareness correction (mm of X per metre of Y).
Osy CountsToMm(const OsyInt& counts, const Osy& krNaMm, double skew);

// ---- Inputs ("I1", "I2") ----

// The 16 inputs (I1 + 256 * I2); 0 when a command fails. An unreadable reply sets
// CommFailure.
uint16_t ReadInputWord(char cntAdr);

// ---- Interruption registers ("SW0,".."SW3,", "SR4", "SR5", "SR6") ----

// Enable word and polarity word, each only after the previous command was accepted.
// Logs "Err:Init intr sys" and returns false when one is refused.
bool SetupInterrupts(char cntAdr, uint16_t enable, uint16_t polarity);
// Only the enable pair ("SW0,", "SW1,") or only the polarity pair ("SW2,", "SW3,"),
// as referencing arms single axes; false when one is refused.
bool WriteInterruptEnable(char cntAdr, uint16_t enable);
bool WriteInterruptPolarity(char cntAdr, uint16_t polarity);

// One register of a module whose reply data is one hexadecimal byte ("I1", "I2", "SR4".."SR6").
// A reply without a checksum may be damaged into another valid number: it counts only when
// the next read agrees; an unreadable one is read again within the attempts. False when a
// command failed, or (CommFailure set) when the reply stayed unreadable.
bool ReadRegisterByte(char addr, std::string_view text, uint8_t& value);

// Reads why the motion stopped: the cause inputs into IntrInputs, the software-stop
// bit into IntrSoftware (also true while a dwell runs), and logs "Sys:Intr cause SW" or
// "Sys:intr cause:" + the name of the highest cause input. False at the first failure.
bool ReadInterruptCause(const KpxAddresses& adr, bool dwellActive, const IndexedArray<std::string, 0, 15>& inputNames);

// ---- Speeds and modes ("VK"/"VN", "A", "$", "V", "B", "XM") ----

// "A" value: round(acceleration * minKrNaMm / 1000), kept within 1..10000.
int32_t AccelerationValue(double acceleration, double minKrNaMm);
// "$" value: round(shortVector * minKrNaMm).
int32_t ShortVectorValue(double shortVector, double minKrNaMm);

// Mode letter ('K' feed, 'N' rapid), then "A" and "$". With `checkMode` false the
// result of the mode letter is not tested (decomposed rapid moves). `lastAcceleration`
// receives the "A" value sent. False when a tested command was refused.
bool SpeedSetup(char ipAdr, char mode, bool checkMode, double acceleration, double minKrNaMm, double shortVector,
                int32_t& lastAcceleration);

// ---- Motion ("L", "C") ----

// "L"/"C" + dx [+ "," + dy [+ "," + dz]] for the move from `lastAbs` to `newAbs` in
// counts; dz in the unit's sense (lastAbs.z - newAbs.z); dy when dy or dz is not 0.
std::string SegmentText(char letter, const OsyInt& lastAbs, const OsyInt& newAbs);
// Sends that segment ('C' when the path runs through the junction) via SendQueued.
uint8_t SendSegment(char ipAdr, bool navazny, const OsyInt& lastAbs, const OsyInt& newAbs);

// ---- Outputs and spindle ----

// "O0," + the port-0 byte (a cleared bit switches its output on).
uint8_t WriteOutputs(char ipAdr, uint8_t port0);

// Per mille of the top speed for the converter: round(rpm * 1000 / maxOtacky), at
// least 1 for a running spindle, 0 to stop.
int32_t SpindlePermille(int32_t rpm, int32_t maxOtacky);
// "V" + per mille to the converter; nothing is sent (result 0) when it is not fitted.
uint8_t SendSpindleSpeed(char frekvAdr, int32_t rpm, int32_t maxOtacky);

// ---- Identification ----

// The interpolator's top pulse rate from its version text: the number after the first
// "/" up to the next space, in thousands of steps per second, times 1000. False (and
// `maxPulsu` unchanged) when the text has no such number.
bool ParseMaxPulsu(std::string_view versionText, int32_t& maxPulsu);

// Switches the unit's checksum mode on or off for the interpolator and the counter
// (the current link settings' addresses), outside the transport: each request is sent
// plain and with a checksum, so it reaches the unit whatever mode it is in. True when
// both modules accepted one of the forms.
bool SetCheckSumMode(bool on);

// ---- Refusals ----

// A command the unit refused with one of its error codes (2..7).
struct Refusal {
    std::string cmd;  // address and command text, e.g. "0V0"
    uint8_t code = 0;
};

// Remembers a refused command (codes 2..7; others are ignored) and logs
// "Err:Unit refused " + cmd + " (code n)". The routines above note their own refusals;
// any other sender may note its own, so the operator learns which command and value failed.
void NoteRefusal(std::string_view cmd, uint8_t code);
// The last refusal noted since the previous call, and forgets it.
std::optional<Refusal> TakeRefusal();
// The operator's text: "Jednotka KPX odmítla příkaz V0: hodnota 0 je mimo rozsah." for
// code 5, the reason of the code otherwise.
std::string RefusalText(const Refusal& refusal);

}  // namespace mivora
