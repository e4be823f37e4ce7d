#pragma once
// The synchronous call from a worker thread into the thread that owns a window: the
// worker hands over a function and waits until the owner has run it. The owner drains
// the queue from its event loop (SetWakeUp tells it that work is waiting). A call made
// on the owner thread itself runs at once, so it can never wait for itself.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace mivora {

class SyncCallQueue {
public:
    // The constructing thread is the owner.
    SyncCallQueue();
    SyncCallQueue(const SyncCallQueue&) = delete;
    SyncCallQueue& operator=(const SyncCallQueue&) = delete;
    ~SyncCallQueue();

    // Runs fn on the owner thread and returns when it has run: true. False when the
    // queue is closed (the window is gone); fn then does not run.
    bool Call(std::function<void()> fn);

    // Owner thread: runs every call waiting now; returns how many ran.
    size_t RunPending();

    // Called (on the calling thread) whenever a call starts waiting.
    void SetWakeUp(std::function<void()> wakeUp);

    // Refuses further calls and releases the waiting ones without running them.
    void Close();

private:
    struct Pending;

    const std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Pending>> queue_;
    std::function<void()> wakeUp_;
    bool closed_ = false;
};

// Runs fn on the owner thread and hands its result back; empty when the queue is closed.
template <typename F, typename R = std::invoke_result_t<F>>
requires(!std::is_void_v<R>) std::optional<R> CallSync(SyncCallQueue& queue, F&& fn)
{
    std::optional<R> result;
    queue.Call([&] { result.emplace(fn()); });
    return result;
}

}  // namespace mivora
