/*
 * Hands functions from other threads to the owner thread and blocks each caller until its entry is
 * marked finished. Call queues a shared entry, RunPending runs it, and Close releases what is
 * still queued. The mutex guards the queue and the entries' flags, but is not held while a
 * function runs.
 */
#include "core/sync_call.h"

namespace mivora {

struct SyncCallQueue::Pending {
    std::function<void()> fn;
    bool finished = false;  // ran, or was released by Close
    bool ran = false;
};

SyncCallQueue::SyncCallQueue() : owner_(std::this_thread::get_id()) {}

SyncCallQueue::~SyncCallQueue()
{
    Close();
}

bool SyncCallQueue::Call(std::function<void()> fn)
{
    if (std::this_thread::get_id() == owner_) {
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return false;
        }
        fn();
        return true;
    }
    auto pending = std::make_shared<Pending>();
    pending->fn = std::move(fn);
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        queue_.push_back(pending);
        wakeUp = wakeUp_;
    }
    if (wakeUp)
        wakeUp();
    std::unique_lock lock(mutex_);
    // notify_all wakes every waiting caller, so each checks the flag of its own entry.
    done_.wait(lock, [&] { return pending->finished; });
    return pending->ran;
}

size_t SyncCallQueue::RunPending()
{
    size_t count = 0;
    for (;;) {
        std::shared_ptr<Pending> pending;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty())
                return count;
            pending = queue_.front();
            queue_.pop_front();
        }
        // Runs unlocked because fn may use Call again, which would lock the same mutex on this
        // thread.
        pending->fn();
        {
            std::lock_guard lock(mutex_);
            pending->ran = true;
            pending->finished = true;
        }
        done_.notify_all();
        ++count;
    }
}

void SyncCallQueue::SetWakeUp(std::function<void()> wakeUp)
{
    std::lock_guard lock(mutex_);
    wakeUp_ = std::move(wakeUp);
}

void SyncCallQueue::Close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        // Leaves ran false, so the waiting Call returns false. An entry RunPending has already
        // taken is not here; its caller waits until it has run.
        for (const auto& pending : queue_)
            pending->finished = true;
        queue_.clear();
    }
    done_.notify_all();
}

}  // namespace mivora
