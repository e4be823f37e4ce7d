#pragma once
#include <atomic>
#include <functional>
#include <thread>

#include "core/event_log.h"
#include "machine/machine_supervisor.h"

namespace mivora {

// The worker of one set-up job (referencing, jog, measurement): it claims the machine from
// the supervisor when the job is made, runs its body on a thread of its own, gives the
// machine back when the body has ended, and is joined by its owner on the window thread.
// A runner that is destroyed waits for its body first, so no thread outlives its object.
class ThreadRunner {
public:
    ThreadRunner() = default;
    ~ThreadRunner() { Join(); }
    ThreadRunner(const ThreadRunner&) = delete;
    ThreadRunner& operator=(const ThreadRunner&) = delete;

    // Takes the machine for `job`; false when the supervisor refused it (logged there).
    bool Claim(MachineJob job)
    {
        lease_ = Supervisor().Acquire(job);
        return bool(lease_);
    }
    bool Claimed() const { return bool(lease_); }

    // Runs `body` on its own thread, then gives the machine back and counts as finished,
    // then runs `ended` (which may start the next job). A runner without the machine runs
    // nothing.
    void Run(std::function<void()> body, std::function<void()> ended = {})
    {
        Join();
        if (!lease_) {
            TLog::Sys("Err:Machine job not started, the machine was not given to it");
            return;
        }
        finished_ = false;
        thread_ = std::thread([this, body = std::move(body), ended = std::move(ended)] {
            body();
            lease_.Release();
            finished_ = true;
            if (ended)
                ended();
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
    MachineLease lease_;
    std::atomic<bool> finished_{true};
};

}  // namespace mivora
