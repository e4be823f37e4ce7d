/*
 * Builds request frames and splits reply lines into verdicts or stored-reply parts, working on its
 * arguments alone, so I/O and retries stay with the callers.
 */
#include "link/frame.h"

namespace mivora {

std::string FrameText(std::string_view cmd, bool withChecksum)
{
    std::string frame = "!";
    frame += cmd;
    return withChecksum ? WithChecksum(frame) : frame;
}

ReplyVerdict JudgeReply(bool gotLine, std::string_view line, bool checksum)
{
    ReplyVerdict v;
    if (!gotLine || line.empty()) {
        v.code = 17;
        return v;
    }
    v.reply = std::string(line);
    const int status = HexDigitValue(line.front());
    if (status < 0) {
        v.code = 16;
        return v;
    }
    if (checksum) {
        const size_t n = line.size();
        // The comma is required: without it the last three characters are data, not a sum.
        if (n < 4 || line[n - 3] != ',') {
            v.code = 18;
            return v;
        }
        // The sum includes the comma but not the two digits; on a mismatch the reply keeps its
        // suffix and judged stays false.
        v.computedSum = CharSum(line.substr(0, n - 2));
        const int hi = HexDigitValue(line[n - 2]);
        const int lo = HexDigitValue(line[n - 1]);
        if (hi < 0 || lo < 0 || hi * 16 + lo != v.computedSum) {
            v.code = 18;
            return v;
        }
        v.reply.resize(n - 3);
    }
    v.judged = true;
    // Status "A" is 10, so the flag is set and the code is 2.
    v.flag = status & 8;
    v.code = static_cast<uint8_t>(status & 7);
    return v;
}

StoredReply ParseStoredReply(std::string_view lastReply)
{
    StoredReply s;
    const size_t eq = lastReply.find('=');
    // The echo starts at index 3: "012AB=0" gives echo "AB" and reply "0", while "=" at index 3
    // gives an empty echo.
    if (eq == std::string_view::npos || eq < 3)
        return s;
    s.found = true;
    s.echo = std::string(lastReply.substr(3, eq - 3));
    s.reply = std::string(lastReply.substr(eq + 1));
    return s;
}

}  // namespace mivora
