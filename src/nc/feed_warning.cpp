/*
 * Finds a program's highest given feed, compares it with twice the machine's top speed and words
 * the operator's warning.
 */
#include "nc/feed_warning.h"

#include <algorithm>

#include "core/format.h"
#include "core/machine_state.h"

namespace mivora {

std::optional<double> ExcessiveFeed(const TGcodeData& data, double topSpeed)
{
    double highest = 0;
    for (const RGcodeLine& r : data)
        if (IsGiven(r.F))
            highest = std::max(highest, r.F);
    // Exactly twice still passes: with a top speed of 100, F200 returns nothing and F201 is
    // reported; without given feeds, highest stays 0.
    if (highest > 2 * topSpeed)
        return highest;
    return std::nullopt;
}

double TopSpeed()
{
    return std::max({double(VMax.x), double(VMax.y), double(VMax.z)});
}

std::string FeedWarningText(double feed, double topSpeed)
{
    return "Posuv programu F" + FormatTrimmed(feed) + " mm/s je víc než dvojnásobek nejvyšší rychlosti stroje (" +
           FormatTrimmed(topSpeed) +
           " mm/s): posuvy jsou nejspíš v mm/min. Bez přizpůsobení by stroj řezal nejvyšší rychlostí.";
}

}  // namespace mivora
