#pragma once
#include <array>
#include <cassert>
#include <cstddef>

namespace mivora {

// A fixed array indexed from First to Last inclusive, so that code keeps the machine's
// own numbering: tools and layers count from 1 (layer 0 holds moves before the first
// tool), inputs from 0. An index outside the range is a programming error.
template <typename T, int First, int Last>
class IndexedArray {
    static_assert(First <= Last, "empty index range");

public:
    static constexpr int kFirst = First;
    static constexpr int kLast = Last;
    static constexpr std::size_t kSize = static_cast<std::size_t>(Last - First + 1);

    constexpr T& operator[](int index)
    {
        assert(index >= First && index <= Last);
        return items_[static_cast<std::size_t>(index - First)];
    }
    constexpr const T& operator[](int index) const
    {
        assert(index >= First && index <= Last);
        return items_[static_cast<std::size_t>(index - First)];
    }

    static constexpr bool Contains(int index) { return index >= First && index <= Last; }
    static constexpr std::size_t size() { return kSize; }

    constexpr auto begin() { return items_.begin(); }
    constexpr auto end() { return items_.end(); }
    constexpr auto begin() const { return items_.begin(); }
    constexpr auto end() const { return items_.end(); }

    friend bool operator==(const IndexedArray&, const IndexedArray&) = default;

private:
    std::array<T, kSize> items_{};
};

}  // namespace mivora
