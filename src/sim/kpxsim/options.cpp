/*
 * Turns the kpxsim command line into a KpxsimOptions, or into an error text and false.
 * ParseKpxsimOptions walks the arguments once, takes the flags without a value first, then pairs
 * any other name with the argument after it and hands the text to a small parser that reports
 * success. Checks that involve several options wait until the loop is over, so the options may
 * come in any order. On failure the output may be partly filled, so a caller has to test the
 * result first.
 */
#include "options.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "core/com_ports.h"
#include "core/program_dir.h"

namespace mivora::sim {

// The defaults in parentheses are plain text: the parser only overwrites fields whose option is
// given, so a changed default in the option structs has to be repeated here.
const char kKpxsimUsage[] =
    "usage: kpxsim [options]\n"
    "  --link PATH           place a link to the terminal at PATH\n"
    "  --com N               place it where the station looks for COM N:\n"
    "                        <program folder>/ports/COMN\n"
    "  --program-dir DIR     program folder for --com (default: MIVORA_HOME, else\n"
    "                        the folder of kpxsim)\n"
    "  --baud RATE           listen at this line speed only (default: any)\n"
    "  --ip-addr C --cnt-addr C --freq-addr C|N   module addresses (0, 0, 7)\n"
    "  --id TEXT             unit identification (A1B2C3D4)\n"
    "  --time-scale X        X times real time, 'instant' or 'virtual' (1)\n"
    "  --start X,Y,Z         true position at power-up, mm (35,42,-12)\n"
    "  --homed               the counter starts at the true position (else at 0)\n"
    "  --steps X,Y,Z         steps per mm (200,200,200)\n"
    "  --limits X,Y,Z        travel (210,190,-50)\n"
    "  --ref-at-limit AXES   reference switches at the limit end for these axes (e.g. xz)\n"
    "  --tool MM             tool length (0)\n"
    "  --sensor-z Z          machine Z of the tool sensor's top (-27)\n"
    "  --idle-levels HEX     level of each input when not actuated (7FFF)\n"
    "  --start-input N --stop-input N   inputs of the Start and Stop buttons (6, 7)\n"
    "  --queue N             vectors the interpolator holds (32)\n"
    "  --seed N --lost-request P --lost-reply P --corrupt P --busy P   faults\n"
    "  --no-control          do not read control commands from stdin\n"
    "  --help\n";

namespace {

std::optional<double> Number(std::string_view text)
{
    const std::string s(text);
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    // An empty string also leaves end at the terminator, hence the separate test; trailing text as
    // in "5mm" is refused.
    if (s.empty() || *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<Axes> Triple(std::string_view text)
{
    Axes axes{};
    for (int axis = 0; axis < 3; ++axis) {
        const size_t comma = text.find(',');
        // The first two parts need a comma after them and the third must have none: "1,2" fails at
        // axis 1 and "1,2,3,4" at axis 2.
        if ((axis < 2) == (comma == std::string_view::npos))
            return std::nullopt;
        const auto value = Number(text.substr(0, comma));
        if (!value)
            return std::nullopt;
        axes[axis] = *value;
        if (axis < 2)
            text.remove_prefix(comma + 1);
    }
    return axes;
}

// A module address is one digit, or N where mayBeAbsent permits it; out stays untouched on
// refusal, so the previous value survives.
bool Address(std::string_view text, char& out, bool mayBeAbsent)
{
    const bool digit = text.size() == 1 && text[0] >= '0' && text[0] <= '9';
    if (!digit && !(mayBeAbsent && text == "N"))
        return false;
    out = text[0];
    return true;
}

bool Rate(std::string_view text, double& out)
{
    const auto value = Number(text);
    if (!value || *value < 0 || *value > 1)
        return false;
    out = *value;
    return true;
}

// Goes through Number, so "1e3" and "32.0" count as whole, while "1.5" differs from its cast and
// is refused. Both bounds are inclusive, and out is written only on success.
bool Whole(std::string_view text, long low, long high, long& out)
{
    const auto value = Number(text);
    if (!value || *value != static_cast<long>(*value) || *value < low || *value > high)
        return false;
    out = static_cast<long>(*value);
    return true;
}

}  // namespace

bool ParseKpxsimOptions(int argc, char** argv, KpxsimOptions& out, std::string& error)
{
    UnitOptions& u = out.unit;
    long com = 0;
    std::string programDir;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--help") {
            // Parsing goes on after --help, so a bad option later on the line still makes the call
            // fail.
            out.help = true;
            continue;
        }
        if (name == "--homed") {
            u.counterAtPosition = true;
            continue;
        }
        if (name == "--no-control") {
            out.control = false;
            continue;
        }
        // Names that get this far need a value, and an unknown name at the end of the line is
        // therefore reported as a missing value.
        if (i + 1 >= argc) {
            error = "missing value for " + std::string(name);
            return false;
        }
        const std::string_view value = argv[++i];
        // Starts at 0 for each option; a refused number leaves it so, and the ok test below ends
        // the parse after the field is set.
        long whole = 0;
        bool ok = true;
        if (name == "--link") {
            out.pty.linkPath = value;
        } else if (name == "--com") {
            ok = Whole(value, 1, 255, com);
        } else if (name == "--program-dir") {
            programDir = value;
        } else if (name == "--baud") {
            ok = Whole(value, 1, 10'000'000, whole);
            out.pty.baud = static_cast<int>(whole);
        } else if (name == "--ip-addr") {
            ok = Address(value, u.ipAdr, false);
        } else if (name == "--cnt-addr") {
            ok = Address(value, u.cntAdr, false);
        } else if (name == "--freq-addr") {
            ok = Address(value, u.frekvAdr, true);
        } else if (name == "--id") {
            u.identification = value;
        } else if (name == "--time-scale") {
            if (value == "instant" || value == "virtual") {
                u.clock = value == "instant" ? ClockMode::Instant : ClockMode::Virtual;
            } else {
                const auto scale = Number(value);
                ok = scale && *scale > 0;
                if (ok)
                    u.timeScale = *scale;
            }
        } else if (name == "--start" || name == "--steps" || name == "--limits") {
            const auto axes = Triple(value);
            ok = axes.has_value();
            if (ok)
                (name == "--start" ? u.start : name == "--steps" ? u.stepsPerMm : u.limits) = *axes;
        } else if (name == "--ref-at-limit") {
            for (char c : value) {
                const size_t axis = std::string_view("xyz").find(c);
                // The position in "xyz" is the axis index, from x = 0 to z = 2. Keeping the old ok
                // in the test makes one wrong letter refuse the whole value.
                ok = ok && axis != std::string_view::npos;
                if (ok)
                    u.refAtOrigin[axis] = false;
            }
        } else if (name == "--tool" || name == "--sensor-z") {
            const auto mm = Number(value);
            ok = mm.has_value();
            if (ok)
                (name == "--tool" ? u.toolLength : u.sensorSurfaceZ) = *mm;
        } else if (name == "--idle-levels") {
            char* end = nullptr;
            const std::string text(value);
            const unsigned long levels = std::strtoul(text.c_str(), &end, 16);
            // The range is checked on the wide value, since the cast would cut 17FFF down to 7FFF.
            ok = !text.empty() && *end == '\0' && levels <= 0xFFFF;
            u.idleLevels = static_cast<uint16_t>(levels);
        } else if (name == "--start-input" || name == "--stop-input") {
            ok = Whole(value, 0, 15, whole);
            (name == "--start-input" ? u.startInput : u.stopInput) = static_cast<int>(whole);
        } else if (name == "--queue") {
            ok = Whole(value, 1, 100000, whole);
            u.queueCapacity = static_cast<size_t>(whole);
        } else if (name == "--seed") {
            // The upper bound is the largest uint32_t, so the cast keeps an accepted seed intact.
            ok = Whole(value, 0, 4294967295L, whole);
            u.faults.seed = static_cast<uint32_t>(whole);
        } else if (name == "--lost-request") {
            ok = Rate(value, u.faults.lostRequestRate);
        } else if (name == "--lost-reply") {
            ok = Rate(value, u.faults.lostReplyRate);
        } else if (name == "--corrupt") {
            ok = Rate(value, u.faults.corruptReplyRate);
        } else if (name == "--busy") {
            ok = Rate(value, u.faults.busyRate);
        } else {
            error = "unknown option " + std::string(name);
            return false;
        }
        if (!ok) {
            error = "bad value for " + std::string(name) + ": " + std::string(value);
            return false;
        }
    }
    // Zero means --com was not given, because Whole accepts it from 1 up.
    if (com != 0) {
        if (!out.pty.linkPath.empty()) {
            error = "--com and --link exclude each other";
            return false;
        }
        out.pty.linkPath = ComLinkPath(ResolveProgramDir(programDir), static_cast<int>(com));
    }
    // The ip and counter modules may share an address, as their defaults do; the converter may not
    // share with either. N differs from any digit and so passes.
    if (u.frekvAdr == u.ipAdr || u.frekvAdr == u.cntAdr) {
        error = "the converter needs an address of its own";
        return false;
    }
    return true;
}

}  // namespace mivora::sim
