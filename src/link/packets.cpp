// Packets: while a program cycle runs, interpolator motion commands ('C', 'B', 'V')
// are gathered and sent as "*S", the commands, "*E" + n in one write with one reply.
#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

#include "core/machine_state.h"
#include "link/packet_error_log.h"
#include "link/transport.h"
#include "link/transport_internal.h"

namespace mivora {
namespace link {
namespace {

// A packet goes out as one only with at least this many commands.
constexpr size_t kMinPacket = 5;

// A lost start marker is the one loss that makes the unit run a packet's commands on
// their own, where a further loss breaks the path beyond repair. A repeated marker only
// opens the packet afresh, so it goes three times: all of them lost is one loss in
// 8000 at a line that loses every twentieth request.
constexpr size_t kStartMarkers = 3;

// Used by the cycle thread while packet mode is on; the lock keeps the window thread's
// mode switch and accessors apart from it. Exchanges hold ExchangeBusy first.
struct PacketState {
    std::mutex mutex;
    bool mode = false;
    bool resume = false;            // a refused packet waits for the interruption handling
    std::deque<std::string> queue;  // commands between "*S" and "*E"
    std::string lastEnd;            // "*E" entry of the last packet the unit took
    size_t limit = 0;               // commands per packet the unit takes at most (0: PackLen)
};

PacketState& Packets()
{
    static PacketState state;
    return state;
}

bool IsPacketCommand(const LinkConfig& c, std::string_view cmd)
{
    return cmd.size() > 1 && cmd[0] == c.ipAdr && (cmd[1] == 'C' || cmd[1] == 'B' || cmd[1] == 'V');
}

bool IsStop(const LinkConfig& c, std::string_view cmd)
{
    return cmd.size() == 2 && cmd[0] == c.ipAdr && cmd[1] == 'H';
}

std::string EndEntry(const LinkConfig& c, size_t n)
{
    return std::string(1, c.ipAdr) + "*E" + std::to_string(n);
}

// The lines that answered one write of a packet: the first one, read as the packet's
// reply, then any that came after it. More than one means the unit did not take the
// packet as one: its start marker was lost and it answered each frame on its own.
struct PacketReplies {
    std::vector<ReplyVerdict> lines;  // as read; a first read without a line is kept too
    uint8_t Code() const { return lines.front().code; }
    size_t Received() const { return lines.size() - (lines.front().code == kCmdNoReply ? 1 : 0); }
    bool FellApart() const { return Received() > 1; }
};

// How long the reply to a packet of `bytes` is awaited: the unit answers once the packet has
// come in, as fast as any command, so a lost packet costs the time the line takes to carry it
// (twice over) and a command's limit, never more than the packet's own limit.
int PacketReplyLimit(const LinkConfig& c, size_t bytes)
{
    if (c.baud <= 0)
        return c.timing.packetReplyLimit;
    const double lineMs = 2 * 10.0 * double(bytes) * 1000.0 / c.baud;
    return std::min(c.timing.packetReplyLimit, c.timeLimitCmd + static_cast<int>(lineMs) + 1);
}

// One write of the whole packet and its one reply, judged like a single exchange.
PacketReplies SendPacketOnce(const LinkConfig& c, const std::deque<std::string>& queue, size_t n)
{
    std::vector<std::string> frames(kStartMarkers, FrameText(std::string(1, c.ipAdr) + "*S", c.checkSum));
    for (size_t i = 0; i < n; ++i)
        frames.push_back(FrameText(queue[i], c.checkSum));
    frames.push_back(FrameText(EndEntry(c, n), c.checkSum));
    std::string bytes;
    for (const std::string& frame : frames)
        bytes += frame + "\r";
    LinkWrite(c, bytes);
    LastSent(c.ipAdr) = EndEntry(c, n);
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        Log("Com:" + frames[i] + " ");
    std::string line;
    const bool got = LinkReadLine(c, PacketReplyLimit(c, bytes.size()), line);
    Log("Com:" + frames.back() + " " + line);
    PacketReplies replies;
    const ReplyVerdict& v = replies.lines.emplace_back(JudgeReply(got, line, c.checkSum));
    LastReply.Store(v.reply);
    if (v.judged)
        ReplyFlag = v.flag;
    if (v.code != kCmdDone)
        SleepMs(c.timing.packetErrorPause);
    if (v.code > kCmdBusy) {
        Log("Com: ===PacketSendError=== ");
        AppendPacketErrorRecord(c.programDir, c.unitId, got ? line : std::string(), v.code, v.computedSum, frames);
        // What follows a bad reply (the replies of frames the unit took on their own) is not
        // waited for here: the repeat request that always follows keeps every line ahead
        // of its answer, without a wait when nothing follows.
    }
    return replies;
}

// The unit's record right after a packet, with the replies still owed to its write.
LastExecuted AskAfterPacket(const LinkConfig& c, const std::string& end, int& tries, PacketReplies& replies,
                            bool afterFailure)
{
    return AskLastExecuted(c, end, tries, &replies.lines, afterFailure);
}

enum class Repair { kSettled, kResend, kGiveUp };

// After a lost, bad or unverified packet reply. Packets are taken whole or not at all:
// the packet's own end entry as the unit's last executed command means it was taken,
// and a stored "done" or "busy" settles it; a refusal, or another last command, means
// it goes again.
Repair RepairPacket(const LinkConfig& c, const LastExecuted& last, int tries, uint8_t& code)
{
    if (last.kind == LastExecuted::kUnknown)
        return Repair::kGiveUp;
    if (last.kind == LastExecuted::kOurs && (last.status & 7) <= kCmdBusy) {
        if (code != (last.status & 7))
            Log("Com: ===Opraveno=== ");
        code = static_cast<uint8_t>(last.status & 7);
        return Repair::kSettled;
    }
    if (last.kind == LastExecuted::kOther) {
        Log("Com: ===PacketSendError===");
        Log("Com: ===    repeat     ===");
    } else {
        Log("Com:---pack repeat (pack end)");
    }
    return tries <= c.errAtempts ? Repair::kResend : Repair::kGiveUp;
}

// A stop request goes to the unit at once, ahead of anything that waits. False when
// the "H" failed.
bool ServeStop(const LinkConfig& c)
{
    if (!TakeStop())
        return true;
    return SendCmdHeld(c, std::string(1, c.ipAdr) + "H") <= kCmdBusy;
}

// Whether the unit refused a packet although it has nothing left to run; when that
// happens kIdleRefusals times in a row it will never take it. Asked only while the
// machine stands, by the zero vector that is accepted only once every earlier vector is
// done.
constexpr int kIdleRefusals = 3;
bool RefusedWhileIdle(const LinkConfig& c)
{
    return SendCmdHeld(c, std::string(1, c.ipAdr) + "L0") == kCmdDone && !ReplyFlag;
}

// Sends queued commands one by one, each again at once while the unit is busy.
uint8_t SendSingly(const LinkConfig& c, PacketState& p, size_t n)
{
    for (; n > 0; --n) {
        uint8_t r;
        while ((r = SendCmdHeld(c, p.queue.front())) == kCmdBusy) {
            if (ReplyFlag) {  // interrupted: the rest waits for the resend
                p.resume = true;
                return r;
            }
            if (!ServeStop(c))
                break;
        }
        if (r != kCmdDone) {
            p.queue.clear();  // the cycle ends on this failure; nothing of it may run later
            return r;
        }
        p.queue.pop_front();
    }
    return kCmdDone;
}

// A packet that fell apart: the unit took each frame after the lost start marker as a
// request of its own and answered it, in order. Which commands ran is known only when
// every one of those frames was answered: the record names the last frame that came
// (the end entry, or the last command when the end entry was lost too) and the count of
// replies matches. The commands that ran must be the packet's beginning (otherwise the
// path is already broken); the rest go again one by one. Anything less stops the run.
uint8_t SettleFallenApart(const LinkConfig& c, PacketState& p, size_t n, const std::string& end,
                          const PacketReplies& replies, const LastExecuted& last)
{
    Log("Com: ===Packet start lost===");
    size_t answered = 0;  // frames after the start marker that reached the unit
    if (last.kind == LastExecuted::kOurs)
        answered = n + 1;
    else if (last.kind == LastExecuted::kOther && last.echo == p.queue[n - 1])
        answered = n;
    const size_t skip = replies.lines.size() - replies.Received();
    bool known = answered > 0 && replies.Received() == answered;
    size_t ran = 0;
    bool flag = last.status & 8;
    for (size_t i = 0; known && i < n; ++i) {
        const ReplyVerdict& v = replies.lines[skip + i];
        // A command's own reply is its status alone; without a checksum only a plain
        // "done" can be believed, as for a single command.
        known = v.judged && v.reply.size() == 1 && (c.checkSum || v.code == kCmdDone);
        if (known && v.code == kCmdDone)
            known = ran++ == i;
        flag = flag || v.flag;
    }
    p.lastEnd = last.kind == LastExecuted::kOurs ? end : std::string();
    if (!known) {
        CommFailure = true;
        Log("Com: ===Packet not taken whole===");
        ShowCommError(2, c.ipAdr);
        p.queue.clear();
        return 2;
    }
    ReplyFlag = flag;
    p.queue.erase(p.queue.begin(), p.queue.begin() + static_cast<std::ptrdiff_t>(ran));
    return ran == n ? kCmdDone : SendSingly(c, p, n - ran);
}

// Sends the first n queued commands as one packet until the unit has taken it (or,
// when it did not take it, they went one by one), it is refused during an interruption
// (1, kept for the resend), it is refused for good (1, `limit` lowered for a shorter
// packet), or it finally fails.
uint8_t SendPacket(const LinkConfig& c, PacketState& p, size_t n)
{
    const std::string end = EndEntry(c, n);
    int tries = 0;
    bool verified = c.checkSum;  // an unchecked reply other than a plain "done" is checked first
    std::optional<OsyInt> standing;
    int refusedIdle = 0;
    PacketReplies replies = SendPacketOnce(c, p.queue, n);
    uint8_t r = replies.Code();
    for (;;) {
        if (LineGoneFailure()) {
            p.queue.clear();
            return kCmdNoReply;
        }
        const bool doubtful = !verified && r <= kCmdBusy && (r != kCmdDone || ReplyFlag);
        verified = c.checkSum;
        if (r == kCmdBusy && !doubtful) {
            if (ReplyFlag) {
                p.resume = true;
                return r;
            }
            SleepMs(c.timing.packetRetryPause);
            // Unless a stop waits, the record shows whether the "busy" was the packet's
            // or the first of its frames taken on their own.
            if (!StopPending()) {
                const bool flag = ReplyFlag;
                int checks = 0;  // a refusal is no failed attempt
                const LastExecuted last = AskAfterPacket(c, end, checks, replies, false);
                if (replies.FellApart())
                    return SettleFallenApart(c, p, n, end, replies, last);
                ReplyFlag = flag;
            }
            if (!ServeStop(c) || CommFailure) {
                p.queue.clear();
                return CommFailure ? kCmdNoReply : r;
            }
            OsyInt counts;
            if (!ReadPositionHeld(c, counts) && CommFailure)
                return kCmdNoReply;
            refusedIdle = standing && *standing == counts && RefusedWhileIdle(c) ? refusedIdle + 1 : 0;
            if (refusedIdle == kIdleRefusals) {
                p.limit = n / 2;
                Log("Com: ===Packet refused (" + std::to_string(n) + ") - shorter packets===");
                return kCmdBusy;
            }
            if (CommFailure)
                return kCmdNoReply;
            standing = counts;
            replies = SendPacketOnce(c, p.queue, n);
            r = replies.Code();
            continue;
        }
        if (!doubtful && r != kCmdDone)
            SleepMs(c.timing.packetRetryPause);
        // A "done" too is checked with the record: a packet whose start marker was lost
        // falls apart into single commands, and the first one's reply reads like the
        // packet's.
        const bool flag = ReplyFlag;
        const LastExecuted last = AskAfterPacket(c, end, tries, replies, r != kCmdDone || doubtful);
        if (replies.FellApart())
            return SettleFallenApart(c, p, n, end, replies, last);
        if (r == kCmdDone && !doubtful) {
            ReplyFlag = flag || (last.status & 8);
            if (last.kind != LastExecuted::kOurs || (last.status & 7) != kCmdDone)
                return SettleFallenApart(c, p, n, end, replies, last);
            p.queue.erase(p.queue.begin(), p.queue.begin() + static_cast<std::ptrdiff_t>(n));
            p.lastEnd = end;
            return r;
        }
        uint8_t settled = r;
        switch (RepairPacket(c, last, tries, settled)) {
            case Repair::kSettled:
                r = settled;
                verified = true;
                continue;
            case Repair::kResend:
                // Not taken: its commands go one by one, each settled on its own. A
                // packet sent again could lose another of its frames on the way.
                return SendSingly(c, p, n);
            case Repair::kGiveUp:
                CommFailure = true;
                if (!LineGoneFailure())
                    ShowCommError(r, c.ipAdr);
                p.queue.clear();
                return r == kCmdDone || r == kCmdBusy ? kCmdNoReply : r;
        }
    }
}

size_t PacketLimit(const LinkConfig& c, const PacketState& p)
{
    return std::max<size_t>(1, p.limit > 0 ? std::min<size_t>(p.limit, c.packLen) : c.packLen);  // 0 never flushes
}

// Sends what is queued; with `keepTail` only one packet, and what it leaves waits for
// the next one. A packet whose end entry would repeat the last packet's is cut by one
// command: the unit's repeat request tells packets apart only by that entry, and a lost
// packet must never be taken for the one before it.
uint8_t Flush(const LinkConfig& c, PacketState& p, bool keepTail)
{
    while (!p.queue.empty()) {
        size_t n = std::min(p.queue.size(), PacketLimit(c, p));
        if (n >= kMinPacket && EndEntry(c, n) == p.lastEnd)
            --n;
        if (n < kMinPacket) {
            const uint8_t r = SendSingly(c, p, n);
            if (r != kCmdDone)
                return r;
            continue;
        }
        const uint8_t r = SendPacket(c, p, n);
        const bool shortened = r == kCmdBusy && !p.resume && PacketLimit(c, p) < n;
        if (shortened)
            continue;
        if (r != kCmdDone || keepTail)
            return r;
    }
    return kCmdDone;
}

}  // namespace
}  // namespace link

using namespace link;

uint8_t SendQueued(std::string_view cmd)
{
    if (!LinkReady)
        return kCmdNoReply;
    ExchangeGuard exchange;
    if (!exchange)
        return kCmdNoReply;
    const LinkConfig c = Config();
    PacketState& p = Packets();
    std::lock_guard lock(p.mutex);
    CommFailure = false;
    LastReply.Store({});
    if (cmd.empty()) {
        if (!p.resume)
            return kCmdDone;
        p.resume = false;
        return Flush(c, p, false);
    }
    if (!p.mode || p.resume)
        return SendCmdHeld(c, cmd);
    if (IsStop(c, cmd)) {
        // The stop overtakes the queue; what waits goes after the interruption handling.
        const uint8_t r = SendCmdHeld(c, cmd);
        if (r <= kCmdBusy && ReplyFlag && !p.queue.empty())
            p.resume = true;
        return r;
    }

    const bool packetCommand = IsPacketCommand(c, cmd);
    if (p.queue.empty()) {
        if (packetCommand && cmd[1] == 'C') {
            p.queue.emplace_back(cmd);
            return kCmdDone;
        }
        return SendCmdHeld(c, cmd);
    }
    // Entries of the open packet: "*S" and the commands; a full one holds PackLen commands.
    if (packetCommand && p.queue.size() + 1 < PacketLimit(c, p)) {
        p.queue.emplace_back(cmd);
        return kCmdDone;
    }
    if (packetCommand) {
        p.queue.emplace_back(cmd);
        const uint8_t r = Flush(c, p, true);
        return r == kCmdBusy ? kCmdDone : r;  // queued means taken; a refusal waits for the resend
    }
    const uint8_t r = Flush(c, p, false);
    if (r != kCmdDone)
        return r;  // busy: the caller offers its command again after the resend
    return SendCmdHeld(c, cmd);
}

void SetPacketMode(bool on)
{
    PacketState& p = Packets();
    std::lock_guard lock(p.mutex);
    p.mode = on;
    p.resume = false;
    p.queue.clear();
    p.limit = 0;
}

void ResetPackets()
{
    PacketState& p = Packets();
    std::lock_guard lock(p.mutex);
    p.mode = false;
    p.resume = false;
    p.queue.clear();
    p.lastEnd.clear();
    p.limit = 0;
    for (int addr = 0; addr < 256; ++addr)
        LastSent(static_cast<char>(addr)).clear();
}

bool PacketModeOn()
{
    PacketState& p = Packets();
    std::lock_guard lock(p.mutex);
    return p.mode;
}

bool PacketResumePending()
{
    PacketState& p = Packets();
    std::lock_guard lock(p.mutex);
    return p.resume;
}

std::size_t PacketQueueSize()
{
    PacketState& p = Packets();
    std::lock_guard lock(p.mutex);
    return p.queue.size();
}

uint8_t FlushPacket()
{
    if (!LinkReady)
        return kCmdNoReply;
    ExchangeGuard exchange;
    if (!exchange)
        return kCmdNoReply;
    PacketState& p = Packets();
    std::lock_guard lock(p.mutex);
    if (p.resume)
        return kCmdBusy;  // the interruption handling resends it
    CommFailure = false;
    return Flush(Config(), p, false);
}

}  // namespace mivora
