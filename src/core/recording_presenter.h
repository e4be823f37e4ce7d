#pragma once
// A message presenter for tests: records every message and answers questions like an
// operator would, from a script of answers and then a default. Safe from several threads.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/message_port.h"

namespace mivora {

class RecordingPresenter : public MsgPresenter {
public:
    explicit RecordingPresenter(uint8_t defaultAnswer = kMsgOk) : defaultAnswer_(defaultAnswer) {}

    // The answers of the next questions, in order; then the default.
    void Script(std::initializer_list<uint8_t> answers);

    std::vector<MsgRequest> Messages() const;
    std::vector<std::string> PlainMessages() const;
    // MsgResult as each message found it when it was shown.
    std::vector<uint8_t> ResultsWhileShowing() const;

    uint8_t ShowMsg(const MsgRequest& request) override;
    void ShowPlain(const std::string& text) override;

private:
    mutable std::mutex mutex_;
    const uint8_t defaultAnswer_;
    std::deque<uint8_t> script_;
    std::vector<MsgRequest> messages_;
    std::vector<uint8_t> resultsWhileShowing_;
    std::vector<std::string> plain_;
};

}  // namespace mivora
