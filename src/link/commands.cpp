#include "link/commands.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <mutex>
#include <utility>

#include "core/conversions.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/number_parse.h"
#include "link/transport.h"
#include "link/transport_internal.h"

namespace mivora {
namespace {

std::string Cmd(char addr, std::string_view text)
{
    std::string cmd(1, addr);
    cmd += text;
    return cmd;
}

struct RefusalSlot {
    std::mutex mutex;
    std::optional<Refusal> last;
};

RefusalSlot& Refusals()
{
    static RefusalSlot slot;
    return slot;
}

// Reply data: the last reply after its status and the character that follows it.
std::string ReplyData()
{
    const std::string reply = LastReply.Load();
    return reply.size() > 2 ? reply.substr(2) : std::string();
}

bool ParseDecimal(std::string_view text, int32_t& value)
{
    if (text.empty())
        return false;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

// One hexadecimal byte value ("I1", "I2", "SR4".."SR6").
bool ParseHexByte(std::string_view text, uint8_t& value)
{
    unsigned v = 0;
    if (text.empty() || text.size() > 2)
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    value = static_cast<uint8_t>(v);
    return true;
}

// Sends a read command through SendQueued and parses its data as one hex byte. A reply
// without a checksum may be damaged into another valid number: it counts only when the
// next read agrees. Unreadable or disagreeing replies are read again within the attempt
// limit; then CommFailure is set. An interruption that any of the replies signalled stays
// signalled (ReplyFlag): reading "SR6" acknowledges it, so the next read no longer shows it.
bool QueryHexByte(char addr, std::string_view text, uint8_t& value)
{
    const link::LinkConfig c = link::Config();
    const bool checked = link::ChecksumApplies(c, addr);
    int previous = -1;
    bool flagged = false;
    for (int read = 0; read <= 2 * c.errAtempts + 1; ++read) {
        if (SendQueued(Cmd(addr, text)) != kCmdDone)
            return false;
        flagged = flagged || ReplyFlag;
        uint8_t v = 0;
        const bool readable = ParseHexByte(ReplyData(), v);
        if (readable && (checked || previous == v)) {
            value = v;
            ReplyFlag = flagged;
            return true;
        }
        previous = readable ? v : -1;
    }
    CommFailure = true;
    return false;
}

// Two register bytes, the second only after the first was accepted.
bool WriteRegisterPair(char cntAdr, char lowReg, uint16_t word)
{
    const std::string low = std::string("SW") + lowReg + "," + ByteToHex(word & 0xFF);
    const std::string high = std::string("SW") + static_cast<char>(lowReg + 1) + "," + ByteToHex(word >> 8);
    return SendQueued(Cmd(cntAdr, low)) == kCmdDone && SendQueued(Cmd(cntAdr, high)) == kCmdDone;
}

int32_t RoundToInt(double v)
{
    if (!(v > -2147483648.0))
        return INT32_MIN;  // NaN too
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(std::nearbyint(v));  // ties to even, like every step count
}

}  // namespace

bool ParsePositionData(std::string_view data, OsyInt& counts)
{
    int32_t v[3];
    for (int32_t& value : v) {
        const size_t comma = data.find(',');
        if (comma == std::string_view::npos || !ParseDecimal(data.substr(0, comma), value))
            return false;
        data.remove_prefix(comma + 1);
    }
    counts = OsyInt{v[0], v[1], v[2] == INT32_MIN ? INT32_MAX : -v[2]};
    return true;
}

PositionRead ReadCounter(char cntAdr, OsyInt& counts)
{
    SendCmd(Cmd(cntAdr, "P4"));
    const std::string reply = LastReply.Load();
    if (reply.empty())
        return PositionRead::kNoReply;
    if (reply.size() >= 2 && ParsePositionData(std::string_view(reply).substr(2), counts) &&
        link::PlausibleCounts(link::Config(), counts))
        return PositionRead::kRead;
    CommFailure = true;
    return PositionRead::kUnreadable;
}

Osy CountsToMm(const OsyInt& counts, const Osy& krNaMm, double skew)
{
    const double y = counts.y / static_cast<double>(krNaMm.y);
    const double x = counts.x / static_cast<double>(krNaMm.x) - skew * y / 1000.0;
    const double z = counts.z / static_cast<double>(krNaMm.z);
    return Osy{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

uint16_t ReadInputWord(char cntAdr)
{
    uint8_t low = 0;
    uint8_t high = 0;
    if (!QueryHexByte(cntAdr, "I1", low) || !QueryHexByte(cntAdr, "I2", high))
        return 0;
    return static_cast<uint16_t>(low | high << 8);
}

bool SetupInterrupts(char cntAdr, uint16_t enable, uint16_t polarity)
{
    if (WriteInterruptEnable(cntAdr, enable) && WriteInterruptPolarity(cntAdr, polarity))
        return true;
    TLog::Sys("Err:Init intr sys");
    return false;
}

bool WriteInterruptEnable(char cntAdr, uint16_t enable)
{
    return WriteRegisterPair(cntAdr, '0', enable);
}

bool WriteInterruptPolarity(char cntAdr, uint16_t polarity)
{
    return WriteRegisterPair(cntAdr, '2', polarity);
}

bool ReadInterruptCause(const KpxAddresses& adr, bool dwellActive, const IndexedArray<std::string, 0, 15>& inputNames)
{
    uint8_t low = 0;
    uint8_t high = 0;
    uint8_t sr6 = 0;
    if (!QueryHexByte(adr.cnt, "SR4", low) || CommFailure)
        return false;
    if (!QueryHexByte(adr.cnt, "SR5", high) || CommFailure)
        return false;
    const uint16_t cause = static_cast<uint16_t>(low | high << 8);
    IntrInputs = cause;
    if (!QueryHexByte(adr.ip, "SR6", sr6) || CommFailure)
        return false;
    IntrSoftware = (sr6 & 0x10) || dwellActive;
    if (IntrSoftware) {
        TLog::Sys("Sys:Intr cause SW");
    } else {
        std::string name;
        for (int n = 15; n >= 0; --n)
            if (cause & (1u << n)) {
                name = inputNames[n];
                break;
            }
        TLog::Sys("Sys:intr cause:" + name);
    }
    return true;
}

bool ReadRegisterByte(char addr, std::string_view text, uint8_t& value)
{
    return QueryHexByte(addr, text, value) && !CommFailure;
}

int32_t AccelerationValue(double acceleration, double minKrNaMm)
{
    const double n = std::nearbyint(acceleration * minKrNaMm / 1000.0);
    if (!(n >= 1))
        return 1;
    if (n > 10000)
        return 10000;
    return static_cast<int32_t>(n);
}

int32_t ShortVectorValue(double shortVector, double minKrNaMm)
{
    return RoundToInt(shortVector * minKrNaMm);
}

bool SpeedSetup(char ipAdr, char mode, bool checkMode, double acceleration, double minKrNaMm, double shortVector,
                int32_t& lastAcceleration)
{
    const uint8_t r = SendQueued(Cmd(ipAdr, std::string("V") + mode));
    if (checkMode && r != kCmdDone)
        return false;
    const int32_t a = AccelerationValue(acceleration, minKrNaMm);
    if (SendQueued(Cmd(ipAdr, "A" + std::to_string(a))) != kCmdDone)
        return false;
    lastAcceleration = a;
    const int32_t s = ShortVectorValue(shortVector, minKrNaMm);
    return SendQueued(Cmd(ipAdr, "$" + std::to_string(s))) == kCmdDone;
}

std::string SegmentText(char letter, const OsyInt& lastAbs, const OsyInt& newAbs)
{
    const int64_t dx = int64_t{newAbs.x} - lastAbs.x;
    const int64_t dy = int64_t{newAbs.y} - lastAbs.y;
    const int64_t dz = int64_t{lastAbs.z} - newAbs.z;  // the unit counts Z the other way
    std::string text(1, letter);
    text += std::to_string(dx);
    if (dy != 0 || dz != 0)
        text += "," + std::to_string(dy);
    if (dz != 0)
        text += "," + std::to_string(dz);
    return text;
}

uint8_t SendSegment(char ipAdr, bool navazny, const OsyInt& lastAbs, const OsyInt& newAbs)
{
    return SendQueued(Cmd(ipAdr, SegmentText(navazny ? 'C' : 'L', lastAbs, newAbs)));
}

uint8_t WriteOutputs(char ipAdr, uint8_t port0)
{
    return SendQueued(Cmd(ipAdr, "O0," + ByteToHex(port0)));
}

int32_t SpindlePermille(int32_t rpm, int32_t maxOtacky)
{
    if (rpm <= 0)
        return 0;
    if (maxOtacky <= 0)
        return 1000;  // no top speed known: full speed rather than a division by 0
    const int32_t permille = RoundToInt(rpm * 1000.0 / maxOtacky);
    return permille < 1 ? 1 : permille;
}

uint8_t SendSpindleSpeed(char frekvAdr, int32_t rpm, int32_t maxOtacky)
{
    if (frekvAdr == 'N')
        return kCmdDone;
    return SendQueued(Cmd(frekvAdr, "V" + std::to_string(SpindlePermille(rpm, maxOtacky))));
}

void NoteRefusal(std::string_view cmd, uint8_t code)
{
    if (code < 2 || code > 7)
        return;
    TLog::Sys("Err:Unit refused " + std::string(cmd) + " (code " + std::to_string(code) + ")");
    std::lock_guard lock(Refusals().mutex);
    Refusals().last = Refusal{std::string(cmd), code};
}

std::optional<Refusal> TakeRefusal()
{
    std::lock_guard lock(Refusals().mutex);
    return std::exchange(Refusals().last, std::nullopt);
}

std::string RefusalText(const Refusal& refusal)
{
    const std::string text = refusal.cmd.empty() ? std::string() : refusal.cmd.substr(1);  // without the address
    const std::string prefix = "Jednotka KPX odmítla příkaz " + text + ": ";
    const size_t value = text.find_first_of("0123456789+-");
    if (refusal.code == 5 && value != std::string::npos)
        return prefix + "hodnota " + text.substr(value) + " je mimo rozsah.";
    return prefix + CommErrorReason(refusal.code);
}

bool ParseMaxPulsu(std::string_view versionText, int32_t& maxPulsu)
{
    const size_t slash = versionText.find('/');
    if (slash == std::string_view::npos)
        return false;
    std::string_view number = versionText.substr(slash + 1);
    number = number.substr(0, number.find(' '));
    double thousands = 0;
    if (!ParseNumber(number, 0, false, thousands))
        return false;
    const int64_t rate = int64_t{TruncToInt(thousands)} * 1000;
    maxPulsu = static_cast<int32_t>(std::clamp<int64_t>(rate, INT32_MIN, INT32_MAX));
    return true;
}

bool SetCheckSumMode(bool on)
{
    using namespace link;
    ExchangeGuard exchange;
    if (!exchange)
        return false;
    const LinkConfig c = Config();
    const std::string mode = on ? "%+" : "%-";
    auto accepted = [&](char addr, bool withChecksum) {
        LinkWrite(c, FrameText(Cmd(addr, mode), withChecksum) + "\r");
        std::string line;
        return LinkReadLine(c, c.timing.checkSumModeLimit, line) && !line.empty() && line[0] == '0';
    };
    const bool ipPlain = accepted(c.ipAdr, false);
    const bool cntPlain = accepted(c.cntAdr, false);
    const bool ipSummed = accepted(c.ipAdr, true);
    const bool cntSummed = accepted(c.cntAdr, true);
    const bool ipTook = ipPlain || ipSummed;
    // One address serving both modules switches once; its second pair meets the new mode.
    return ipTook && (cntPlain || cntSummed || (c.cntAdr == c.ipAdr));
}

}  // namespace mivora
