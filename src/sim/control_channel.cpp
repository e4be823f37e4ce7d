/*
 * Turns one text line into an action on a simulated unit and a text answer. RunControlCommand
 * splits the line at whitespace, picks a handler by the first word and, for most verbs, the word
 * count. Argument words go through small parsers that give nullopt for bad text, and that becomes
 * an "error:" answer before the unit is touched. Fault settings are read from the unit, edited as
 * a copy and written back whole. Nothing is kept here between calls, so each line stands alone.
 */
#include "sim/control_channel.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "core/conversions.h"
#include "sim/frame.h"

namespace mivora::sim {

namespace {

std::vector<std::string> Words(std::string_view line)
{
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::optional<double> Number(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // For an empty string strtod also leaves end at the terminator, so that case needs its own
    // test; "12mm" stops at the first m and is refused.
    if (text.empty() || *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<int> InputNumber(const Unit& unit, const std::string& text)
{
    if (text == "start")
        return unit.Options().startInput;
    if (text == "stop")
        return unit.Options().stopInput;
    if (text == "button")
        return kSensorButtonInput;
    const auto value = Number(text);
    // The range is tested before the cast because converting a double too large for int is
    // undefined. 3.5 casts to 3, differs and is refused, while "3.0" is accepted.
    if (!value || *value < 0 || *value > 15 || *value != static_cast<int>(*value)) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::string Hex16(uint16_t value)
{
    return ByteToHex(value >> 8) + ByteToHex(value & 0xFF);
}

std::string Fixed3(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

ControlAnswer Ok()
{
    return {"ok\n"};
}
ControlAnswer Error(const std::string& why)
{
    return {"error: " + why + "\n"};
}

// Works on a copy of the unit's settings, so a command changes what it names and keeps the rest,
// and an error return leaves the unit as it was. The word count is tested before w[2] or w[3] is
// read, which keeps those indexes valid.
ControlAnswer Fault(Unit& unit, const std::vector<std::string>& w)
{
    FaultOptions faults = unit.Faults();
    if (w.size() == 2 && w[1] == "off") {
        // Builds fresh options from the seed alone, so rates, counts and the silent flag fall back
        // to their defaults.
        unit.SetFaults(FaultOptions{faults.seed});
        return Ok();
    }
    if (w.size() == 4 && w[1] == "refuse-next") {
        const auto count = Number(w[2]);
        if (!count || *count < 0)
            return Error("bad value " + w[2]);
        faults.refuseNext = static_cast<int>(*count);
        faults.refusePrefix = w[3];
        unit.SetFaults(faults);
        return Ok();
    }
    if (w.size() != 3)
        return Error("usage: fault KIND VALUE, or fault off");
    const auto value = Number(w[2]);
    if (w[1] == "silent" && (w[2] == "on" || w[2] == "off")) {
        faults.silent = w[2] == "on";
    } else if (w[1] == "seed" && value && *value >= 0) {
        faults.seed = static_cast<uint32_t>(*value);
    } else if (w[1] == "refuse-next" && value && *value >= 0) {
        faults.refuseNext = static_cast<int>(*value);
        // Drops the prefix left by an earlier four-word form, which would otherwise still narrow
        // the commands to refuse.
        faults.refusePrefix.clear();
    } else if ((w[1] == "lose-next" || w[1] == "corrupt-next") && value && *value >= 0) {
        (w[1] == "lose-next" ? faults.loseNextReplies : faults.corruptNextReplies) = static_cast<int>(*value);
    } else if (value && *value >= 0 && *value <= 1) {
        // The lookup is reached with a value in 0..1: "fault busy 0.25" sets busyRate and "fault
        // other 0.25" reports an unknown fault, while "fault other 2" ends as a bad value.
        double* rate = w[1] == "lost-request" ? &faults.lostRequestRate
                       : w[1] == "lost-reply" ? &faults.lostReplyRate
                       : w[1] == "corrupt"    ? &faults.corruptReplyRate
                       : w[1] == "busy"       ? &faults.busyRate
                                              : nullptr;
        if (rate == nullptr)
            return Error("unknown fault " + w[1]);
        *rate = *value;
    } else {
        return Error("bad value " + w[2]);
    }
    unit.SetFaults(faults);
    return Ok();
}

ControlAnswer LogLines(Unit& unit, const std::vector<std::string>& w)
{
    if (w.size() == 2 && w[1] == "clear") {
        unit.ClearLog();
        return Ok();
    }
    std::string text;
    for (const LogEntry& e : unit.Log()) {
        text += "log " + std::to_string(e.seq) + " " + Fixed3(e.timeMs) + " " + e.frame + " -> " + e.reply +
                (e.packet != 0 ? " packet=" + std::to_string(e.packet) : "") + "\n";
    }
    // The closing line lets a reader find the end of a listing of unknown length; an empty log
    // gives just this line.
    return {text + "end\n"};
}

const char kHelp[] =
    "commands: press N | release N (N = 0..15, start, stop, button), tool MM,\n"
    "  fault lost-request|lost-reply|corrupt|busy RATE, fault silent on|off,\n"
    "  fault lose-next N, fault corrupt-next N, fault refuse-next N [PREFIX], fault seed N, fault off, state, log, log "
    "clear, advance MS, help, "
    "quit\n";

}  // namespace

std::string FormatState(const UnitState& s)
{
    std::string text = "state pos=" + Fixed3(s.position[0]) + "," + Fixed3(s.position[1]) + "," + Fixed3(s.position[2]);
    text += " counter=" + std::to_string(s.counter[0]) + "," + std::to_string(s.counter[1]) + "," +
            std::to_string(s.counter[2]);
    text += " inputs=" + Hex16(s.inputs) + " outputs=" + ByteToHex(s.outputs);
    text += " converter=" + std::to_string(s.converterPermille);
    text += " enable=" + Hex16(s.intrEnable) + " polarity=" + Hex16(s.intrPolarity);
    text += " cause=" + Hex16(s.intrCause) + " sr6=" + ByteToHex(s.sr6);
    text += " pending=" + std::to_string(s.pending) + " halted=" + std::to_string(s.halted);
    text += " queued=" + std::to_string(s.queued) + " checksum=" + std::to_string(s.checksumIp);
    text += " tool=" + Fixed3(s.toolLength) + " time=" + Fixed3(s.timeMs);
    return text;
}

ControlAnswer RunControlCommand(Unit& unit, std::string_view line)
{
    const std::vector<std::string> w = Words(line);
    // A blank line gets an empty answer with quit false, not an error.
    if (w.empty())
        return {};
    const std::string& verb = w[0];
    // The word count is part of the match, so "press" alone or "press 1 2" falls through to the
    // unknown-command error at the end.
    if ((verb == "press" || verb == "release") && w.size() == 2) {
        const auto input = InputNumber(unit, w[1]);
        if (!input)
            return Error("no input " + w[1]);
        verb == "press" ? unit.Press(*input) : unit.Release(*input);
        return Ok();
    }
    if (verb == "tool" && w.size() == 2) {
        const auto length = Number(w[1]);
        if (!length)
            return Error("bad length " + w[1]);
        unit.SetToolLength(*length);
        return Ok();
    }
    if (verb == "fault")
        return Fault(unit, w);
    if (verb == "state" && w.size() == 1)
        return {FormatState(unit.State()) + "\n"};
    if (verb == "log" && w.size() <= 2)
        return LogLines(unit, w);
    if (verb == "advance" && w.size() == 2) {
        const auto ms = Number(w[1]);
        if (!ms || *ms < 0)
            return Error("bad time " + w[1]);
        return unit.Advance(*ms) ? Ok() : Error("the clock is not virtual");
    }
    if (verb == "help")
        return {kHelp};
    if (verb == "quit")
        return {"bye\n", true};
    return Error("unknown command: " + std::string(line) + " (try help)");
}

}  // namespace mivora::sim
