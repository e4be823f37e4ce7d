#pragma once
#include <mutex>
#include <utility>

namespace mivora {

// A value that one thread publishes and another reads whole: a machine thread stores
// each new position or listing, a window timer loads the latest one. The copy is made
// under a lock, so a reader never sees half of an update; Load never waits for more
// than one copy.
template <typename T>
class Snapshot {
public:
    Snapshot() = default;
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    void Store(T value)
    {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

    T Load() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace mivora
