/*
 * Answers one received line at a time. HandleLine drops lines for other addresses, applies the
 * faults that lose a request, and then either collects the frame into an open packet or passes it
 * to Execute. Execute checks the checksum, dispatches the command to the modules and stores
 * command and reply for ">"; FinishPacket does the same for a whole packet when its "*E" arrives.
 * Deliver comes last and may lose or spoil the reply, by which time the command has taken effect.
 * Checksum mode and stored reply are kept per address, so modules that share an address share
 * both.
 */
#include "sim/protocol.h"

#include <algorithm>

#include "sim/frame.h"

namespace mivora::sim {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// An aimed refusal: "cannot start".
constexpr int kRefusedStatus = 6;

bool IsVector(std::string_view cmd)
{
    return StartsWith(cmd, "L") || StartsWith(cmd, "C");
}

// The command text of a frame, checked against its checksum when one is required.
std::optional<std::string_view> CommandOf(std::string_view frame, bool checked)
{
    // Skips the "!" and the address; HandleLine has already made sure that both are there.
    if (!checked)
        return frame.substr(2);
    const auto plain = StripChecksum(frame);
    if (!plain)
        return std::nullopt;
    return plain->substr(2);
}

std::optional<size_t> ParseCount(std::string_view text)
{
    // Four digits at most, so the sum cannot overflow.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    return value;
}

}  // namespace

Protocol::Protocol(UnitParts& parts, FaultInjector& faults) : parts_(parts), faults_(faults) {}

// Interpolator and counter may share an address, and then both are asked. The converter answers
// only at an address of its own, and 'N' switches it off.
Protocol::Hosts Protocol::HostsAt(char address) const
{
    const UnitOptions& o = parts_.options;
    Hosts hosts;
    hosts.ip = address == o.ipAdr;
    hosts.cnt = address == o.cntAdr;
    hosts.freq = o.frekvAdr != 'N' && address == o.frekvAdr && !hosts.ip && !hosts.cnt;
    return hosts;
}

// Packets carry interpolator motion commands only; any other frame means the end of
// an open packet was lost.
bool Protocol::IsPacketFrame(std::string_view frame) const
{
    if (frame[1] != parts_.options.ipAdr)
        return false;
    const std::string_view body = frame.substr(2);
    return StartsWith(body, "*") || IsVector(body) || StartsWith(body, "B") ||
           (StartsWith(body, "V") && body != "VK" && body != "VN") || StartsWith(body, "XM");
}

std::string Protocol::HandleLine(std::string_view line, double nowMs)
{
    // Such a line gets no answer and is not counted, as if it were meant for another device.
    if (line.size() < 2 || line[0] != '!' || !HostsAt(line[1]).Any())
        return {};
    ++stats_.framesReceived;
    if (faults_.Silent()) {
        ++stats_.ignoredWhileSilent;
        return {};
    }
    // Drawn once per frame and handed down, so that busy, lost and corrupt replies for this frame
    // come from the same draw.
    const FaultDraw draw = faults_.Draw();
    // A lost request returns before the packet is touched. If one of three frames between "*S" and
    // "*E3" is lost, two are stored and the count check refuses the packet.
    if (draw.lostRequest) {
        ++stats_.lostRequests;
        return {};
    }
    nowMs_ = nowMs;
    if (packet_) {
        if (IsPacketFrame(line)) {
            const std::string_view body = line.substr(2);
            if (StartsWith(body, "*E"))
                return Deliver(FinishPacket(line, draw), draw);
            if (StartsWith(body, "*S")) {
                // A second "*S" starts the packet afresh, so a host can repeat it from the
                // beginning. Frames inside a packet get no reply; errors in them are reported at
                // "*E".
                packet_->clear();
            } else if (packet_->size() < kLongestPacket) {  // a longer one fails its count
                packet_->emplace_back(line);
            }
            return {};
        }
        // The collected frames are discarded without being run, and the frame that ended the
        // packet is then executed as an ordinary command.
        packet_.reset();
        ++stats_.packetsAborted;
    }
    return Deliver(Execute(line, draw), draw);
}

std::optional<Protocol::Answer> Protocol::Execute(std::string_view frame, const FaultDraw& draw)
{
    const char address = frame[1];
    const Hosts hosts = HostsAt(address);
    bool& checksum = checksum_[Index(address)];
    bool replyChecksum = hosts.Checked() && checksum;
    auto cmd = CommandOf(frame, replyChecksum);
    if (!cmd) {
        if (frame.substr(2) != "?") {
            // Returns before anything is stored or logged, so ">" still reports the last command
            // that was understood.
            ++stats_.refused;
            return Answer{StatusText(2, hosts, {}), true};
        }
        // Identification works in either checksum mode; the reply takes the request's form.
        cmd = frame.substr(2);
        replyChecksum = false;
    }
    const std::string command = std::string(1, address) + std::string(*cmd);
    Stored& stored = stored_[Index(address)];
    // After "L100" at address 1 was answered with "0", this returns "0 >1L100=0" if nothing is
    // pending. The query does not replace the stored pair, so it can be repeated. A host that
    // missed a reply can tell from it whether the command arrived: a lost request leaves the older
    // pair in place, a lost reply does not.
    if (*cmd == ">") {
        const std::string text = StatusText(0, hosts, ">" + stored.command + "=" + stored.reply);
        Record(frame, command, text, 0);
        return Answer{text, replyChecksum};
    }
    if (hosts.ip && *cmd == "*S") {
        // Opening a packet gives no reply and leaves the stored pair as it was.
        packet_.emplace();
        return std::nullopt;
    }
    Reply reply;
    if (hosts.Checked() && (*cmd == "%+" || *cmd == "%-")) {
        checksum = *cmd == "%+";
        // Both injected refusals below take the place of Dispatch, so the refused command has no
        // effect on the unit.
        replyChecksum = checksum;  // the reply already speaks the new mode
    } else if (faults_.TakeNextRefusal(command)) {
        ++stats_.refusedOnPurpose;
        reply.status = kRefusedStatus;
    } else if (draw.busy && hosts.ip && IsVector(*cmd)) {
        ++stats_.spuriousBusy;
        reply.status = 1;
    } else {
        reply = Dispatch(*cmd, hosts);
    }
    const std::string text = StatusText(reply.status, hosts, reply.data);
    stored = {command, text};
    Record(frame, command, text, 0);
    return Answer{text, replyChecksum};
}

std::optional<Protocol::Answer> Protocol::FinishPacket(std::string_view endFrame, const FaultDraw& draw)
{
    // Taken out and closed at once, so the packet is gone whatever the outcome and a refused one
    // has to be sent again from "*S".
    const std::vector<std::string> frames = std::move(*packet_);
    packet_.reset();
    const char address = parts_.options.ipAdr;
    const Hosts hosts = HostsAt(address);
    const bool checked = checksum_[Index(address)];
    const auto end = CommandOf(endFrame, checked);
    if (!end) {
        ++stats_.refused;
        return Answer{StatusText(2, hosts, {}), checked};
    }
    // Everything is parsed and checked before anything runs: all or nothing.
    int status = 0;
    std::vector<MotionCommand> commands;
    std::vector<std::string> texts;
    const auto count = ParseCount(end->substr(2));
    if (!count || *count != frames.size())
        status = 2;
    for (size_t i = 0; status == 0 && i < frames.size(); ++i) {
        const auto cmd = CommandOf(frames[i], checked);
        if (!cmd) {
            status = 2;
            break;
        }
        MotionCommand command;
        const int parsed = ParseMotionCommand(*cmd, command);
        // Status 3 means that no module knows the command; inside a packet it is reported as a
        // syntax error, 4. Any nonzero status ends the loop.
        if (parsed != 0)
            status = parsed == 3 ? 4 : parsed;
        commands.push_back(command);
        texts.push_back(std::string(1, address) + std::string(*cmd));
    }
    if (status == 2)
        ++stats_.refused;
    if (status == 0) {
        // Only vectors that will occupy a slot are counted: "L100", "V500" and "L0" together need
        // one.
        const auto vectors =
            static_cast<size_t>(std::count_if(commands.begin(), commands.end(), [](const MotionCommand& c) {
                return c.kind == MotionCommand::Kind::Vector && !IsZeroVector(c);
            }));
        if (faults_.TakeNextRefusal(std::string(1, address) + std::string(*end))) {
            ++stats_.refusedOnPurpose;
            status = kRefusedStatus;
        } else if (draw.busy) {
            ++stats_.spuriousBusy;
            status = 1;
        } else if (vectors > 0) {
            // The packet needs room for all its vectors at the same time, since none may be queued
            // unless the rest fit too. A packet of settings alone skips this and is applied even
            // while the interpolator is halted.
            parts_.ip.AwaitRoom(vectors);
            if (parts_.ip.Halted() || vectors > parts_.ip.FreeSlots())
                status = 1;
        }
    }
    // Refused packets use up a number too, apart from those whose end frame failed its checksum.
    // Numbers start at 1, as 0 marks a log entry outside a packet.
    ++packets_;
    if (status == 0) {
        for (const MotionCommand& command : commands)
            ApplyMotionCommand(command, parts_.ip);
    }
    const std::string text = StatusText(status, hosts, {});
    // The frames of a refused packet were not run, so only its end frame is logged. Accepted
    // frames all carry the time of the end frame, because they are recorded now.
    if (status == 0) {
        for (size_t i = 0; i < frames.size(); ++i)
            Record(frames[i], texts[i], text, packets_);
    }
    const std::string command = std::string(1, address) + std::string(*end);
    stored_[Index(address)] = {command, text};
    Record(endFrame, command, text, packets_);
    return Answer{text, checked};
}

// The first module that knows the command settles it, even with an error status. At a shared
// address "?" therefore returns the interpolator's version.
Reply Protocol::Dispatch(std::string_view cmd, Hosts hosts)
{
    if (hosts.ip) {
        if (auto reply = InterpolatorCommand(cmd, parts_))
            return *reply;
    }
    if (hosts.cnt) {
        if (auto reply = CounterCommand(cmd, parts_))
            return *reply;
    }
    if (hosts.freq) {
        if (auto reply = ConverterCommand(cmd, parts_))
            return *reply;
    }
    return Reply{3, {}};
}

// Bit 3 reports a pending interruption on top of the result: 0 becomes "8" and 7 becomes "F". It
// is read when the reply is built, after the command has run.
std::string Protocol::StatusText(int status, Hosts hosts, const std::string& data) const
{
    if (hosts.Checked() && parts_.ip.Pending())
        status |= 8;
    std::string text(1, "0123456789ABCDEF"[status & 0x0F]);
    if (!data.empty())
        text += " " + data;
    return text;
}

std::string Protocol::Deliver(const std::optional<Answer>& answer, const FaultDraw& draw)
{
    if (!answer)
        return {};
    // The checksum is added before the corruption and the CR after it, so a spoiled reply still
    // ends as a complete line.
    std::string line = answer->checksum ? WithChecksum(answer->text) : answer->text;
    if (draw.lostReply || faults_.TakeNextLoss()) {
        ++stats_.lostReplies;
        return {};
    }
    if (draw.corruptReply || faults_.TakeNextCorruption()) {
        ++stats_.corruptedReplies;
        FaultInjector::Corrupt(line, draw);
    }
    return line + '\r';
}

void Protocol::Record(std::string_view frame, std::string command, const std::string& reply, int packet)
{
    LogEntry entry;
    // ClearLog does not reset this number, so entries stay distinct across a clear.
    entry.seq = ++seq_;
    entry.timeMs = nowMs_;
    entry.frame = std::string(frame);
    entry.command = std::move(command);
    entry.reply = reply;
    entry.packet = packet;
    if (log_.size() == kLogLimit)
        log_.pop_front();  // a long demo run must not grow without end
    log_.push_back(std::move(entry));
}

}  // namespace mivora::sim
