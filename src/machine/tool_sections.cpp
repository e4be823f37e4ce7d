/*
 * Walks the records in order, carrying the last programmed point and the plane, and grows one box
 * per part between tool changes together with the record that first reached each extreme. The
 * boxes stay in program coordinates, so RestLeavesTravel can add any origin to them and a shifted
 * origin Z needs no new walk. ToolSectionsOf keeps the boxes of the last program asked for.
 */
#include "machine/tool_sections.h"

#include <algorithm>
#include <mutex>

#include "machine/axis_access.h"
#include "machine/record_kinds.h"
#include "nc/arc_sweep.h"
#include "nc/program_analysis.h"

namespace mivora {
namespace {

// The extremes of one section as its records reach them.
void Enter(ToolSection& s, const Osy& p, std::size_t record)
{
    for (int a = 0; a < 3; ++a) {
        const float v = AxisOf(p, a);
        if (!IsGiven(v))
            continue;
        // The strict comparison keeps the earliest record when later ones reach the same extreme
        // again. The first value on an axis sets both lo and hi, because known turns true after
        // both tests.
        if (!s.known[a] || v < AxisOf(s.lo, a)) {
            AxisOf(s.lo, a) = v;
            s.loRecord[a] = record;
        }
        if (!s.known[a] || v > AxisOf(s.hi, a)) {
            AxisOf(s.hi, a) = v;
            s.hiRecord[a] = record;
        }
        s.known[a] = true;
    }
}

const Osy kUnknown{float(kNotGiven), float(kNotGiven), float(kNotGiven)};

}  // namespace

std::vector<ToolSection> ToolSections(const TGcodeData& program)
{
    // The part before the first tool change exists from the start, so sections.back() is valid for
    // the first motion record.
    std::vector<ToolSection> sections(1);
    Osy current = kUnknown;  // after a change the machine stands at the change position
    int plane = 1;
    for (std::size_t i = 0; i < program.size(); ++i) {
        const RGcodeLine& r = program[i];
        if (IsToolChangeRecord(r)) {
            sections.push_back(ToolSection{i, r.Code});
            current = kUnknown;
            continue;
        }
        if (r.CType != kCtG)
            continue;
        ToolSection& s = sections.back();
        const Osy previous = current;
        switch (r.Code) {
            case 17:
            case 18:
            case 19:
                // G17, G18 and G19 become planes 1, 2 and 3; a program that selects none is walked
                // in plane 1.
                plane = r.Code - 16;
                break;
            case 0:
            case 1:
                current = WithGiven(current, r.XYZ);
                Enter(s, current, i);
                break;
            case 2:
            case 3: {
                current = WithGiven(current, r.XYZ);
                Enter(s, current, i);
                if (!AllGiven(previous) || !AllGiven(current))
                    break;  // an arc from an unknown start: only its end is known
                // A centre word left out falls back to the arc's start, so IJK is taken here as a
                // position, not an offset.
                const Osy centre = WithGiven(previous, r.IJK);
                Osy arcMin, arcMax;
                ArcExtents(plane, previous, current, centre, ArcSweep(plane, r.Code, centre, previous, current), arcMin,
                           arcMax);
                Enter(s, arcMin, i);
                Enter(s, arcMax, i);
                break;
            }
            default:
                break;
        }
    }
    return sections;
}

std::vector<ToolSection> ToolSectionsOf(const std::shared_ptr<const TGcodeData>& program)
{
    static std::mutex mutex;
    static std::weak_ptr<const TGcodeData> walked;
    static std::vector<ToolSection> sections;
    std::lock_guard lock(mutex);
    // Ownership is compared instead of the address, so a new program at a reused address is walked
    // afresh. The expired test also covers a null program, which gives an empty list.
    if (walked.owner_before(program) || program.owner_before(walked) || walked.expired()) {
        sections = program ? ToolSections(*program) : std::vector<ToolSection>{};
        walked = program;
    }
    return sections;
}

TravelBreach RestLeavesTravel(const std::vector<ToolSection>& sections, std::size_t from, const Osy& origin,
                              const Travel& travel, const IndexedArray<TLayer, 0, 64>& layers)
{
    constexpr float kSlack = 0.001f;  // float rounding of program + origin
    for (const ToolSection& s : sections) {
        // Parts are taken or skipped whole: one that began before `from` is left out even if it
        // runs past it, so `from` has to be the part's first record. Tool 0 has no layer to look
        // up.
        if (s.first < from || (s.tool >= 1 && !layers[s.tool].Use))
            continue;
        for (const bool low : {true, false}) {
            // The section's extreme corner in machine coordinates; an axis it never gives
            // stays where the travel begins.
            Osy corner = travel.lo;
            // With hi.z 5 and an origin Z of -4.5 the corner is at 0.5, above the top at 0, and
            // the record that reached hi.z is returned.
            for (int a = 0; a < 3; ++a)
                if (s.known[a])
                    AxisOf(corner, a) = AxisOf(low ? s.lo : s.hi, a) + AxisOf(origin, a);
            const TravelAxis axis = OutsideTravel(travel, corner, {kSlack, kSlack, kSlack});
            if (axis != TravelAxis::None) {
                const int a = static_cast<int>(axis);
                return {axis, (low ? s.loRecord : s.hiRecord)[a], AxisOf(corner, a)};
            }
        }
    }
    return {};
}

}  // namespace mivora
