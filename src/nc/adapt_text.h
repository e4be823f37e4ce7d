#pragma once
// The adapted text: each line of the source as the adaptation planned it, in millimetres and
// mm/s, after comment lines that state the assumptions.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "nc/adapt_line.h"
#include "nc/adapt_program.h"

namespace mivora {

// What the adaptation does to one source line.
struct LinePlan {
    bool InsertTool = false;                             // the tool word goes before the line
    std::optional<std::array<double, 3>> InsertRapid;    // a rapid goes before the line
    std::optional<std::array<double, 3>> CompleteRapid;  // replaces the line's axis words
    bool DropAxes = false;                               // a rapid merged into the completed one
    bool DropFeedWord = false;                           // a G1 without coordinates before the tool's first rapid
    std::string MotionPrefix;                            // the modal motion, restated after an inserted rapid
    std::string CyclePrefix;                             // a hole of a modal canned cycle
    bool Inch = false;                                   // under G20
};

// A word as the adapted text writes it: coordinates of an inch program scaled, feeds per
// minute turned into mm/s.
std::string AdaptedWord(const SourceWord& w, bool inch, bool g83);

std::string AdaptedText(const AdaptResult& result, const std::vector<SourceLine>& lines,
                        const std::vector<LinePlan>& plans);

}  // namespace mivora
