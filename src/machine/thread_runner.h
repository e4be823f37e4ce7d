#pragma once
#include <atomic>
#include <functional>
#include <thread>

namespace mivora {

// The worker of one set-up thread (referencing, jog, measurement): started at once,
// tells when its body has ended, and is joined by its owner on the window thread. A
// runner that is destroyed waits for its body first, so no thread outlives its object.
class ThreadRunner {
public:
    ThreadRunner() = default;
    ~ThreadRunner() { Join(); }
    ThreadRunner(const ThreadRunner&) = delete;
    ThreadRunner& operator=(const ThreadRunner&) = delete;

    void Run(std::function<void()> body)
    {
        Join();
        finished_ = false;
        thread_ = std::thread([this, body = std::move(body)] {
            body();
            finished_ = true;
        });
    }
    bool Started() const { return thread_.joinable(); }
    bool Finished() const { return finished_; }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread thread_;
    std::atomic<bool> finished_{true};
};

}  // namespace mivora
