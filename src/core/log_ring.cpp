/*
 * Keeps the last lines in a fixed vector of slots, where an empty string marks an unused slot. The
 * write index names the slot to fill next, which in a full ring also holds the oldest line, so
 * reading starts there.
 */
#include "core/log_ring.h"

#include <algorithm>

namespace mivora {
namespace {

size_t ClampedCapacity(int capacity)
{
    return static_cast<size_t>(std::clamp(capacity, LogRing::kMinCapacity, LogRing::kMaxCapacity));
}

}  // namespace

LogRing::LogRing(int capacity) : slots_(ClampedCapacity(capacity)) {}

void LogRing::Append(std::string line)
{
    // An empty line uses up a slot too, but Lines leaves it out.
    slots_[index_] = std::move(line);
    index_ = (index_ + 1) % slots_.size();
}

void LogRing::Resize(int capacity)
{
    std::vector<std::string> lines = Lines();
    const size_t size = ClampedCapacity(capacity);
    if (lines.size() > size)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(size));
    slots_.assign(size, std::string());
    std::move(lines.begin(), lines.end(), slots_.begin());
    // Three lines in five slots give index 3, the first free slot; in three slots they give 0, the
    // oldest line.
    index_ = lines.size() % size;
}

void LogRing::Clear()
{
    slots_.assign(slots_.size(), std::string());
    index_ = 0;
}

std::vector<std::string> LogRing::Lines() const
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < slots_.size(); ++i) {
        // Starting at index_ gives oldest first; in a part-filled ring the unused slots met on the
        // way are skipped.
        const std::string& slot = slots_[(index_ + i) % slots_.size()];
        if (!slot.empty())
            lines.push_back(slot);
    }
    return lines;
}

}  // namespace mivora
