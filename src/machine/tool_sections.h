#pragma once
// The parts of a program between its tool changes and how far each part's path reaches,
// so that the rest of a program can be held to the machine's travel once a measured tool
// has moved the work origin Z.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/indexed_array.h"
#include "core/machine_types.h"
#include "machine/travel.h"
#include "nc/gcode_line.h"

namespace mivora {

// One part: from a tool change record (or the program's start) up to the next one. Its
// box is in program coordinates and holds only what the records give: a part starts
// where the machine stands after the change, which is within travel.
struct ToolSection {
    std::size_t first = 0;  // the tool change record, or 0
    int32_t tool = 0;       // 0 before the first tool change
    std::array<bool, 3> known{};
    Osy lo, hi;
    std::array<std::size_t, 3> loRecord{}, hiRecord{};  // where lo and hi are reached
};

// One walk over the records.
std::vector<ToolSection> ToolSections(const TGcodeData& program);

// The sections of the program a cycle runs, walked once for that program.
std::vector<ToolSection> ToolSectionsOf(const std::shared_ptr<const TGcodeData>& program);

// Where the rest of a program would leave travel.
struct TravelBreach {
    TravelAxis axis = TravelAxis::None;
    std::size_t record = 0;  // index of the record that goes out
    float machine = 0;       // the machine coordinate it would reach on `axis`
};

// The first place where the program from record `from` on, run in `origin` (machine = program
// + origin), leaves `travel`; sections of tools whose layer is not used are not run.
// axis None when all of it stays inside.
TravelBreach RestLeavesTravel(const std::vector<ToolSection>& sections, std::size_t from, const Osy& origin,
                              const Travel& travel, const IndexedArray<TLayer, 0, 64>& layers);

}  // namespace mivora
