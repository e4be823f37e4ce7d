#pragma once
// A bridge for tests: records every call and can answer, the way an operator would
// (press "continue", confirm a measurement). Safe to use from several threads.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/ui_bridge.h"

namespace mivora {

class RecordingBridge : public UiBridge {
public:
    using Answer = std::function<int(const UiCall&)>;

    // When a call of that name arrives, runs the answer on the calling thread (after
    // recording the call) and returns its result to the method.
    void AnswerTo(const std::string& name, Answer answer);

    std::vector<UiCall> Calls() const;
    std::vector<std::string> Names() const;
    size_t Count(const std::string& name) const;
    void Clear();

    // Waits until `count` calls of that name have been recorded; false on time-out.
    bool WaitForCount(const std::string& name, size_t count, std::chrono::milliseconds timeout) const;

protected:
    int OnCall(const UiCall& call) override;

private:
    size_t CountLocked(const std::string& name) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::vector<UiCall> calls_;
    std::map<std::string, Answer> answers_;
};

}  // namespace mivora
