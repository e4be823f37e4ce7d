// Packets: while a program cycle runs, interpolator motion commands ('C', 'B', 'V')
// are gathered and sent as "*S", the commands, "*E" + n in one write with one reply.
#include <deque>
#include <mutex>

#include "core/machine_state.h"
#include "link/packet_error_log.h"
#include "link/transport.h"
#include "link/transport_internal.h"

namespace mivora {
namespace link {
namespace {

// A packet goes out as one only with at least this many commands.
constexpr size_t kMinPacket = 5;

// Used by the cycle thread while packet mode is on; the lock keeps the window thread's
// mode switch and accessors apart from it. Exchanges hold ExchangeBusy first.
struct PacketState {
    std::mutex mutex;
    bool mode = false;
    bool resume = false;            // a refused packet waits for the interruption handling
    std::deque<std::string> queue;  // commands between "*S" and "*E"
    std::string lastEnd;            // "*E" entry of the last packet the unit took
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

std::string EndEntry(const LinkConfig& c, size_t n)
{
    return std::string(1, c.ipAdr) + "*E" + std::to_string(n);
}

// One write of the whole packet and its one reply, judged like a single exchange.
uint8_t SendPacketOnce(const LinkConfig& c, const std::deque<std::string>& queue, size_t n)
{
    std::vector<std::string> frames;
    frames.push_back(FrameText(std::string(1, c.ipAdr) + "*S", c.checkSum));
    for (size_t i = 0; i < n; ++i)
        frames.push_back(FrameText(queue[i], c.checkSum));
    frames.push_back(FrameText(EndEntry(c, n), c.checkSum));
    std::string bytes;
    for (const std::string& frame : frames)
        bytes += frame + "\r";
    LinkWrite(c, bytes);
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        Log("Com:" + frames[i] + " ");
    std::string line;
    const bool got = LinkReadLine(c, c.timing.packetReplyLimit, line);
    Log("Com:" + frames.back() + " " + line);
    const ReplyVerdict v = JudgeReply(got, line, c.checkSum);
    LastReply.Store(v.reply);
    if (v.judged)
        ReplyFlag = v.flag;
    if (v.code != kCmdDone)
        SleepMs(c.timing.packetErrorPause);
    if (v.code > kCmdBusy) {
        Log("Com: ===PacketSendError=== ");
        AppendPacketErrorRecord(c.programDir, c.unitId, got ? line : std::string(), v.code, v.computedSum, frames);
        std::string rest;
        LinkReadLine(c, c.timing.discardLimit, rest);
    }
    return v.code;
}

enum class Repair { kSettled, kResend, kGiveUp };

// After a lost or bad packet reply. Packets are taken whole or not at all: the
// packet's own end entry as the unit's last executed command means it was taken, and
// a stored "done" or "busy" settles it; a refusal, or another last command, means it
// goes again.
Repair RepairPacket(const LinkConfig& c, const std::string& end, int& tries, uint8_t& code)
{
    const LastExecuted last = AskLastExecuted(c, end, tries);
    if (last.kind == LastExecuted::kUnknown)
        return Repair::kGiveUp;
    if (last.kind == LastExecuted::kOurs && (last.status & 7) <= kCmdBusy) {
        code = static_cast<uint8_t>(last.status & 7);
        Log("Com: ===Opraveno=== ");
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

// Sends the first n queued commands as one packet until the unit has taken it, it is
// refused during an interruption (1, kept for the resend), or it finally fails.
uint8_t SendPacket(const LinkConfig& c, PacketState& p, size_t n)
{
    const std::string end = EndEntry(c, n);
    int tries = 0;
    uint8_t r = SendPacketOnce(c, p.queue, n);
    for (;;) {
        if (r == kCmdDone) {
            p.queue.erase(p.queue.begin(), p.queue.begin() + static_cast<std::ptrdiff_t>(n));
            p.lastEnd = end;
            return r;
        }
        SleepMs(c.timing.packetRetryPause);
        if (r == kCmdBusy) {
            if (ReplyFlag) {
                p.resume = true;
                return r;
            }
            OsyInt counts;
            if (!ReadPositionHeld(c, counts) && CommFailure)
                return kCmdNoReply;
            r = SendPacketOnce(c, p.queue, n);
            continue;
        }
        uint8_t settled = r;
        switch (RepairPacket(c, end, tries, settled)) {
            case Repair::kSettled:
                r = settled;
                continue;
            case Repair::kResend:
                r = SendPacketOnce(c, p.queue, n);
                continue;
            case Repair::kGiveUp:
                CommFailure = true;
                ShowCommError(r, c.ipAdr);
                p.queue.clear();
                return r;
        }
    }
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
        }
        if (r != kCmdDone) {
            p.queue.clear();  // the cycle ends on this failure; nothing of it may run later
            return r;
        }
        p.queue.pop_front();
    }
    return kCmdDone;
}

// Sends what is queued; with `keepTail` only one packet, and what it leaves waits for
// the next one. A packet whose end entry would repeat the last packet's is cut by one
// command: the unit's repeat request tells packets apart only by that entry, and a lost
// packet must never be taken for the one before it.
uint8_t Flush(const LinkConfig& c, PacketState& p, bool keepTail)
{
    while (!p.queue.empty()) {
        size_t n = p.queue.size();
        if (n >= kMinPacket && EndEntry(c, n) == p.lastEnd)
            --n;
        if (n < kMinPacket)
            return SendSingly(c, p, p.queue.size());
        const uint8_t r = SendPacket(c, p, n);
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

    const bool packetCommand = IsPacketCommand(c, cmd);
    if (p.queue.empty()) {
        if (packetCommand && cmd[1] == 'C') {
            p.queue.emplace_back(cmd);
            return kCmdDone;
        }
        return SendCmdHeld(c, cmd);
    }
    // Entries of the open packet: "*S" and the commands; a full one holds PackLen commands.
    if (packetCommand && p.queue.size() + 1 < c.packLen) {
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
}

void ResetPackets()
{
    PacketState& p = Packets();
    std::lock_guard lock(p.mutex);
    p.mode = false;
    p.resume = false;
    p.queue.clear();
    p.lastEnd.clear();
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
