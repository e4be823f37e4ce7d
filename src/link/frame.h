#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/line_checksum.h"

// The pure pieces of the unit's line protocol: checksums, request frames, reply
// judging and the stored-reply form of the repeat request. No I/O, no shared state.

namespace mivora {

// "!" + cmd, and with a checksum "," + two upper-case hex digits of the sum of
// everything from "!" to "," inclusive. No CR.
std::string FrameText(std::string_view cmd, bool withChecksum);

// The verdict on one reply line.
struct ReplyVerdict {
    uint8_t code = 17;        // result code (status with bit 3 cleared, or 16/17/18)
    std::string reply;        // the reply, checksum removed when it was verified
    bool flag = false;        // bit 3 of the status (valid only when `judged`)
    bool judged = false;      // the status digit was read (codes 0..15)
    uint8_t computedSum = 0;  // the reply checksum computed, for the packet error log
};

// Judges a reply line: no line or an empty one is 17; a first character that is not a
// hex digit 16; with `checksum`, a reply that does not end in "," and two hex digits
// (either case) equal to the sum of all characters before them is 18.
ReplyVerdict JudgeReply(bool gotLine, std::string_view line, bool checksum);

// The reply to the repeat request ">": status, two characters, the echo of the
// command text the module executed last, "=", and that command's stored reply.
struct StoredReply {
    bool found = false;  // the "=" came after the echo's place
    std::string echo;
    std::string reply;
};
StoredReply ParseStoredReply(std::string_view lastReply);

}  // namespace mivora
