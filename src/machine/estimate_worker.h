#pragma once
// One estimate in the background at a time. A newer start cancels the older job and joins
// its thread before it begins, so no thread runs on for a program nobody asks about any
// more, and none outlives the worker.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "machine/estimate.h"

namespace mivora {

class EstimateWorker {
public:
    // The job watches `cancel` and gives up early once it is set (its result is then dropped).
    using Job = std::function<ProgramEstimate(const std::atomic<bool>& cancel)>;

    EstimateWorker() = default;
    EstimateWorker(const EstimateWorker&) = delete;
    EstimateWorker& operator=(const EstimateWorker&) = delete;
    ~EstimateWorker();

    void Start(Job job);
    // The result of the last job, null while it runs or when it was cancelled.
    std::shared_ptr<const ProgramEstimate> Current();
    // Waits for the last job and gives its result.
    std::shared_ptr<const ProgramEstimate> Wait();

private:
    void CancelAndJoin();

    std::mutex startMutex_;  // one start at a time: the old thread is joined outside `mutex_`
    std::mutex mutex_;
    std::condition_variable done_;
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    std::shared_ptr<const ProgramEstimate> result_;
};

}  // namespace mivora
