/*
 * Records calls under one mutex and lets tests script replies to them. OnCall stores the call,
 * wakes the waiters and then runs the answer registered for that name. The readers return copies,
 * so a test can inspect them while other threads keep calling.
 */
#include "core/recording_bridge.h"

#include <algorithm>

namespace mivora {

void RecordingBridge::AnswerTo(const std::string& name, Answer answer)
{
    std::lock_guard lock(mutex_);
    answers_[name] = std::move(answer);
}

std::vector<UiCall> RecordingBridge::Calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> RecordingBridge::Names() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const UiCall& call : calls_)
        names.push_back(call.Name);
    return names;
}

size_t RecordingBridge::Count(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    return CountLocked(name);
}

// Forgets the calls but keeps the answers; counts start again from zero.
void RecordingBridge::Clear()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
}

bool RecordingBridge::WaitForCount(const std::string& name, size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // The predicate runs with the mutex held, so it uses CountLocked; Count would lock the same
    // mutex again.
    return recorded_.wait_for(lock, timeout, [&] { return CountLocked(name) >= count; });
}

int RecordingBridge::OnCall(const UiCall& call)
{
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        // Copied so that it can run after the lock is released, even if AnswerTo replaces it
        // meanwhile.
        if (const auto found = answers_.find(call.Name); found != answers_.end())
            answer = found->second;
    }
    recorded_.notify_all();
    // Outside the lock: an answer may set events that wake threads which call again.
    return answer ? answer(call) : 0;
}

// The caller must hold mutex_.
size_t RecordingBridge::CountLocked(const std::string& name) const
{
    return static_cast<size_t>(
        std::count_if(calls_.begin(), calls_.end(), [&](const UiCall& c) { return c.Name == name; }));
}

}  // namespace mivora
