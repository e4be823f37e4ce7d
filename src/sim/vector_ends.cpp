/*
 * Rebuilds a path from a log by adding up the relative steps of the accepted vectors; other
 * commands and refused vectors add no point.
 */
#include "sim/vector_ends.h"

#include <algorithm>
#include <string>

namespace mivora::sim {

std::vector<StepPoint> ExecutedVectorEnds(const std::vector<LogEntry>& log, StepPoint start)
{
    std::vector<StepPoint> ends;
    StepPoint at = start;
    for (const LogEntry& e : log) {
        const std::string& c = e.command;
        if (c.size() < 3 || (c[1] != 'L' && c[1] != 'C') || e.reply.empty() || e.reply[0] != '0')
            continue;
        // "L" + x,y,z steps; trailing zero axes and empty fields are left out.
        size_t from = 2;
        // From 0,0,0 the command "0L200,,-50" gives 200,0,-50; in "0L200" the first field ends the
        // text, so Y and Z stay.
        for (int a = 0; a < 3 && from <= c.size(); ++a) {
            const size_t comma = std::min(c.find(',', from), c.size());
            if (comma > from)
                at[a] += std::stoll(c.substr(from, comma - from));
            from = comma + 1;
        }
        ends.push_back(at);
    }
    return ends;
}

}  // namespace mivora::sim
