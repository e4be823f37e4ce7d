#pragma once
// A manual-reset event: once set it stays set, releasing every waiter, until it is reset.
// Machine threads block on one while the operator decides.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace mivora {

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set()
    {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        changed_.notify_all();
    }

    void Reset()
    {
        std::lock_guard lock(mutex_);
        set_ = false;
    }

    bool IsSet() const
    {
        std::lock_guard lock(mutex_);
        return set_;
    }

    void Wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return set_; });
    }

    // True when the event is set within the time, false on time-out.
    template <typename Rep, typename Period>
    bool WaitFor(const std::chrono::duration<Rep, Period>& timeout)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return set_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};

// The cycle thread waits on this for the operator's choice in the interruption or
// tool-change panel (IntrDecision).
extern ManualResetEvent IntrDecisionEvent;
// ...and on this while a tool measurement runs.
extern ManualResetEvent MeasureEvent;

}  // namespace mivora
