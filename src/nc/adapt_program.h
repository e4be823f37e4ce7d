#pragma once
// The adaptation of a program from another sender (a CAM post the dialect was not set up
// for) to the station's dialect: a text-to-text step before the loader, taken only with the
// operator's consent. Each convention is assumed only when the file leaves no doubt; what
// the dialect would read as something else is refused, naming the construct and the line.
// The adapted text starts with comment lines stating every assumption, is written in
// millimetres and mm/s, and is loaded with the dialect's multipliers at 1 and its checks on.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nc/gcode_config.h"

namespace mivora {

enum class Assumption {
    G54,            // G54 is the station's work origin
    Inch,           // G20: coordinates scaled by 25.4
    Tool,           // no tool word: one tool inserted before the first motion
    FirstRapid,     // the first rapid after a tool word completed
    ArcRelative,    // arc centres relative to the arc start, as if G91.1 stood at the top
    FeedPerMinute,  // F in mm/min (in/min under G20), converted to mm/s
};

// Key of an assumption in the journal, the CLI and the tables ("g54", "inch", …).
const char* AssumptionKey(Assumption a);
// What the operator reads (Czech).
std::string AssumptionText(Assumption a, int32_t tool);

struct AdaptOptions {
    int32_t Tool = 1;  // the tool inserted when the program has none
    RConfig Config;    // the dialect's configured M codes (laser, air blow)
};

struct AdaptResult {
    bool Adapted = false;
    std::vector<Assumption> Assumptions;  // in the order the header states them
    std::string Text;                     // the adapted program
    // When refused: the construct ("G28", "#", "spindle", …), its line and the message.
    std::string Construct;
    int32_t Line = 0;
    std::string Message;
    int32_t Tool = 1;

    // The header's assumption lines, one per assumption.
    std::vector<std::string> AssumptionLines() const;
    // Keys joined by ",".
    std::string Keys() const;
};

AdaptResult AdaptProgram(std::string_view text, const AdaptOptions& options);

// 64-bit FNV-1a of the adapted text, stored by the job journal so that a resume can tell
// whether the program it adapts again is the one that ran.
uint64_t AdaptedTextHash(std::string_view text);

}  // namespace mivora
