/*
 * Keeps each message request shown to the operator and answers it with OK at once, so that a test
 * can inspect the requests later; plain messages are dropped.
 */
#pragma once
// Records what the link tells the operator.
#include <memory>
#include <mutex>
#include <vector>

#include "core/message_port.h"

namespace mivora::test {

class MessageRecorder : public MsgPresenter {
public:
    static std::shared_ptr<MessageRecorder> Install()
    {
        auto recorder = std::make_shared<MessageRecorder>();
        SetMsgPresenter(recorder);
        return recorder;
    }
    uint8_t ShowMsg(const MsgRequest& request) override
    {
        // The lock lets one thread show messages while another calls Shown().
        std::lock_guard lock(mutex_);
        shown_.push_back(request);
        return kMsgOk;
    }
    void ShowPlain(const std::string&) override {}
    std::vector<MsgRequest> Shown() const
    {
        std::lock_guard lock(mutex_);
        return shown_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<MsgRequest> shown_;
};

}  // namespace mivora::test
