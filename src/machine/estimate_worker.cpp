/*
 * Runs a job on its own thread and publishes the result under `mutex_`, where Current reads it at
 * once and Wait blocks until the job has ended.
 */
#include "machine/estimate_worker.h"

namespace mivora {

EstimateWorker::~EstimateWorker()
{
    CancelAndJoin();
}

void EstimateWorker::CancelAndJoin()
{
    cancel_ = true;
    if (thread_.joinable())
        thread_.join();
}

void EstimateWorker::Start(Job job)
{
    std::lock_guard start(startMutex_);
    CancelAndJoin();
    {
        std::lock_guard lock(mutex_);
        result_.reset();
        running_ = true;
    }
    // Cleared only after the join, or the older job could miss its cancellation.
    cancel_ = false;
    thread_ = std::thread([this, job = std::move(job)] {
        auto estimate = std::make_shared<const ProgramEstimate>(job(cancel_));
        std::lock_guard lock(mutex_);
        // A cancelled job leaves `result_` null but still wakes the waiters.
        if (!cancel_)
            result_ = std::move(estimate);
        running_ = false;
        done_.notify_all();
    });
}

std::shared_ptr<const ProgramEstimate> EstimateWorker::Current()
{
    std::lock_guard lock(mutex_);
    return result_;
}

std::shared_ptr<const ProgramEstimate> EstimateWorker::Wait()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !running_; });
    return result_;
}

}  // namespace mivora
