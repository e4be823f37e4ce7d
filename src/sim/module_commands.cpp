/*
 * Turns command texts into changes of the unit's state and a status with optional data. Each
 * module handler tests its commands in turn and returns nothing for a text it does not know, so
 * that the caller can ask the next module. Motion commands go through two stages:
 * ParseMotionCommand checks a text without touching the interpolator, and ApplyMotionCommand
 * carries out the result. A single command runs both at once by way of MotionReply, while a packet
 * can parse its whole content before applying any of it.
 */
#include "sim/module_commands.h"

#include <cstdlib>

#include "core/conversions.h"
#include "sim/frame.h"

namespace mivora::sim {

namespace {

constexpr int64_t kLongestVector = 100'000'000;  // steps; keeps the profile arithmetic exact
// Fits an int, so SetNumber's narrowing cast loses nothing with this as the upper bound.
constexpr int64_t kHighestRate = 10'000'000;

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The whole text as a decimal integer with an optional minus sign.
std::optional<int64_t> ParseInt(std::string_view text)
{
    // Twelve characters at most keep the value far inside int64_t, so the loop needs no overflow
    // check. An empty text, a lone "-" and a leading "+" are refused.
    size_t i = text.substr(0, 1) == "-" ? 1 : 0;
    if (i == text.size() || text.size() > 12)
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

// One or two hexadecimal digits.
std::optional<uint8_t> ParseByteToHex(std::string_view text)
{
    // A single digit is the low one: "F" gives 0x0F.
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<uint8_t>(value);
}

// Status of setting a register from a decimal text within [low, high].
int SetNumber(std::string_view text, int64_t low, int64_t high, int& field)
{
    // The field is written only after both checks, so a refused command leaves the old setting in
    // force. Text that is no integer gives 4, a number outside the range gives 5.
    const auto value = ParseInt(text);
    if (!value)
        return 4;
    if (*value < low || *value > high)
        return 5;
    field = static_cast<int>(*value);
    return 0;
}

// Components are taken in the order X, Y, Z, and trailing ones may be left out: "100,-20" gives
// the delta 100, -20, 0. An empty component, as in "100,,5" or after a final comma, is a syntax
// error. On an error delta may already hold the earlier components, so it is usable only with
// status 0.
int ParseVector(std::string_view args, Steps& delta)
{
    delta = {};
    for (int axis = 0; axis < 3; ++axis) {
        const size_t comma = args.find(',');
        const auto value = ParseInt(args.substr(0, comma));
        if (!value)
            return 4;
        if (std::llabs(*value) > kLongestVector)
            return 5;
        // The unit counts Z the other way round.
        delta[axis] = axis == 2 ? -*value : *value;
        if (comma == std::string_view::npos)
            return 0;
        args.remove_prefix(comma + 1);
    }
    return 4;  // more than three components
}

// Replaces one half and keeps the other: the high byte 0x80 put into 0x1234 gives 0x8034.
void SetByte(uint16_t& word, bool high, uint8_t value)
{
    word =
        high ? static_cast<uint16_t>((word & 0x00FF) | (value << 8)) : static_cast<uint16_t>((word & 0xFF00) | value);
}

std::optional<Reply> MotionReply(std::string_view cmd, Interpolator& ip)
{
    MotionCommand command;
    const int status = ParseMotionCommand(cmd, command);
    // Status 3 becomes "no reply" here, so that a module sharing the address can still claim the
    // text. Other errors are final answers.
    if (status == 3)
        return std::nullopt;
    if (status != 0)
        return Reply{status, {}};
    if (command.kind == MotionCommand::Kind::Vector) {
        // A zero vector queues nothing; it tells whether everything before it is done.
        if (IsZeroVector(command)) {
            ip.AwaitFinish();
            return Reply{ip.Finished() ? 0 : 1, {}};
        }
        // Room is awaited first, then checked again, because the wait may end without a free slot.
        // Status 1 then means that nothing was queued and the vector can be sent again. Speed,
        // braking and override skip this check, as they need no slot.
        ip.AwaitRoom(1);
        if (ip.Halted() || ip.FreeSlots() == 0)
            return Reply{1, {}};
    }
    ApplyMotionCommand(command, ip);
    return Reply{};
}

}  // namespace

// Reads only the text and has no access to the unit, which is what lets a packet be refused
// without side effects. A known first letter with bad digits gives 4 or 5; only an unknown start
// gives 3.
int ParseMotionCommand(std::string_view cmd, MotionCommand& out)
{
    using Kind = MotionCommand::Kind;
    out = {};
    if (StartsWith(cmd, "XM")) {
        out.kind = Kind::Override;
        return SetNumber(cmd.substr(2), 1, 999, out.value);
    }
    if (cmd.empty())
        return 3;
    switch (cmd[0]) {
        case 'L':
        case 'C':
            out.kind = Kind::Vector;
            out.continuous = cmd[0] == 'C';
            return ParseVector(cmd.substr(1), out.delta);
        case 'V':
            out.kind = Kind::Speed;
            return SetNumber(cmd.substr(1), 1, kHighestRate, out.value);
        case 'B':
            out.kind = Kind::Braking;
            return SetNumber(cmd.substr(1), 0, kHighestRate, out.value);
        default:
            return 3;
    }
}

bool IsZeroVector(const MotionCommand& command)
{
    return command.kind == MotionCommand::Kind::Vector && command.delta == Steps{};
}

void ApplyMotionCommand(const MotionCommand& command, Interpolator& ip)
{
    switch (command.kind) {
        case MotionCommand::Kind::Vector:
            // Zero vectors are dropped here because a packet does not count them when it reserves
            // slots; queuing one could exceed the room that was checked.
            if (!IsZeroVector(command))
                ip.Enqueue(command.delta, command.continuous);
            break;
        case MotionCommand::Kind::Speed:
            ip.speed = command.value;
            break;
        case MotionCommand::Kind::Braking:
            ip.braking = command.value;
            break;
        case MotionCommand::Kind::Override:
            ip.overridePct = command.value;
            break;
    }
}

std::optional<Reply> InterpolatorCommand(std::string_view cmd, UnitParts& unit)
{
    Interpolator& ip = unit.ip;
    if (cmd == "?")
        return Reply{0, unit.ipVersion};
    if (cmd == "Q")
        return Reply{0, unit.options.identification};
    // Has to come before MotionReply, which would take the "V" as a speed command and refuse "K"
    // or "N" as a bad number.
    if (cmd == "VK" || cmd == "VN") {
        ip.pathMode = cmd == "VK";
        return Reply{};
    }
    if (cmd == "H") {
        ip.Stop();
        return Reply{};
    }
    if (cmd == "D" || cmd == "@") {
        ip.Drop();
        return Reply{};
    }
    if (cmd == "K")
        return Reply{ip.SetAside() ? 0 : 7, {}};
    if (cmd == "R")
        return Reply{ip.Restore() ? 0 : 7, {}};
    if (cmd == "G") {
        ip.Resume();
        return Reply{};
    }
    if (cmd == "SR6") {
        // Reading the register acknowledges the interruption; this reply still shows it.
        Reply reply{ip.Pending() ? 8 : 0, ByteToHex(ip.Sr6())};
        // The caller looks at Pending() again when it builds the status digit, after this call.
        // The 8 is therefore put into the reply beforehand.
        ip.AcknowledgePending();
        return reply;
    }
    if (StartsWith(cmd, "O0,")) {
        const auto value = ParseByteToHex(cmd.substr(3));
        if (!value)
            return Reply{4, {}};
        unit.io.outputs = *value;
        return Reply{};
    }
    // The prefix alone claims the command, so "Ax" is answered with 4 rather than passed on as
    // unknown. The same holds for "$" and "T" below.
    if (StartsWith(cmd, "A"))
        return Reply{SetNumber(cmd.substr(1), 1, 10000, ip.accel), {}};
    if (StartsWith(cmd, "$"))
        return Reply{SetNumber(cmd.substr(1), 0, 1'000'000, ip.shortVector), {}};
    if (StartsWith(cmd, "T"))
        return Reply{SetNumber(cmd.substr(1), 0, 10000, ip.delayMs), {}};
    return MotionReply(cmd, ip);
}

std::optional<Reply> CounterCommand(std::string_view cmd, UnitParts& unit)
{
    if (cmd == "?")
        return Reply{0, unit.options.cntVersion};
    if (cmd == "P4") {
        // A comma follows each value, the last one included: counters 100, 0 and -5 give
        // "100,0,-5,".
        std::string data;
        for (int axis = 0; axis < 3; ++axis)
            data += std::to_string(unit.body.Counter(axis)) + ",";
        return Reply{0, data};
    }
    // Sampled anew for each command, so "I1" and "I2" can show the two halves of the input word at
    // different moments.
    const uint16_t inputs = unit.body.Inputs();
    if (cmd == "I1")
        return Reply{0, ByteToHex(static_cast<uint8_t>(inputs & 0xFF))};
    if (cmd == "I2")
        return Reply{0, ByteToHex(static_cast<uint8_t>(inputs >> 8))};
    // Reading the cause here does not clear it, unlike "SR6" with the interpolator's pending
    // state.
    if (cmd == "SR4")
        return Reply{0, ByteToHex(static_cast<uint8_t>(unit.intr.cause & 0xFF))};
    if (cmd == "SR5")
        return Reply{0, ByteToHex(static_cast<uint8_t>(unit.intr.cause >> 8))};
    if (cmd.size() >= 4 && StartsWith(cmd, "SW") && cmd[2] >= '0' && cmd[2] <= '3' && cmd[3] == ',') {
        const auto value = ParseByteToHex(cmd.substr(4));
        if (!value)
            return Reply{4, {}};
        // 0 and 1 select the low and high byte of enable, 2 and 3 those of polarity: "SW3,80" sets
        // the high byte of polarity to 0x80.
        const int index = cmd[2] - '0';
        SetByte(index < 2 ? unit.intr.enable : unit.intr.polarity, index % 2 == 1, *value);
        return Reply{};
    }
    if (cmd == "MU" || cmd == "MD") {
        unit.io.sequenceOpen = cmd == "MU";
        return Reply{};
    }
    if (StartsWith(cmd, "N")) {
        const size_t axis = std::string_view("XYZ").find(cmd.substr(1, 1));
        const auto value = ParseInt(cmd.substr(2));
        if (cmd.size() < 2 || axis == std::string_view::npos || !value)
            return Reply{4, {}};
        if (!unit.ip.Finished())
            return Reply{7, {}};
        unit.body.Preset(static_cast<int>(axis), *value);
        return Reply{};
    }
    return std::nullopt;
}

std::optional<Reply> ConverterCommand(std::string_view cmd, UnitParts& unit)
{
    if (cmd == "?")
        return Reply{0, unit.options.frekvVersion};
    // The range is in thousandths, so "V500" stands for half; "V1001" gives 5 and keeps the
    // previous value.
    if (StartsWith(cmd, "V")) {
        return Reply{SetNumber(cmd.substr(1), 0, 1000, unit.io.converterPermille), {}};
    }
    return std::nullopt;
}

}  // namespace mivora::sim
