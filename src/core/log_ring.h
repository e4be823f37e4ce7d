#pragma once
// A ring of log lines: a fixed number of slots and a write index that wraps, so the
// oldest line is overwritten once the ring is full. Not locked: its owner locks.
#include <string>
#include <vector>

namespace mivora {

class LogRing {
public:
    // Resizing is clamped to this range: a ring needs one slot, and a setting from a file
    // must not be able to exhaust memory.
    static constexpr int kMinCapacity = 1;
    static constexpr int kMaxCapacity = 1000000;

    explicit LogRing(int capacity);

    void Append(std::string line);
    // Keeps the lines in their order; when shrinking, the newest ones. Afterwards the
    // lines stand oldest first from slot 0, so the next line never overwrites an old one
    // while empty slots remain.
    void Resize(int capacity);
    // Every slot empty, index 0.
    void Clear();

    // The non-empty lines, oldest first.
    std::vector<std::string> Lines() const;
    int Capacity() const { return static_cast<int>(slots_.size()); }

private:
    std::vector<std::string> slots_;
    size_t index_ = 0;
};

}  // namespace mivora
