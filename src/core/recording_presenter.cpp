/*
 * Stands in for the operator: it records messages and answers questions at once from a script. One
 * mutex guards the lists and the script.
 */
#include "core/recording_presenter.h"

namespace mivora {

// Appends, so answers from an earlier call that are still unused come first.
void RecordingPresenter::Script(std::initializer_list<uint8_t> answers)
{
    std::lock_guard lock(mutex_);
    script_.insert(script_.end(), answers);
}

std::vector<MsgRequest> RecordingPresenter::Messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> RecordingPresenter::PlainMessages() const
{
    std::lock_guard lock(mutex_);
    return plain_;
}

std::vector<uint8_t> RecordingPresenter::ResultsWhileShowing() const
{
    std::lock_guard lock(mutex_);
    return resultsWhileShowing_;
}

uint8_t RecordingPresenter::ShowMsg(const MsgRequest& request)
{
    std::lock_guard lock(mutex_);
    messages_.push_back(request);
    // One entry per message, pairing by index with messages_.
    resultsWhileShowing_.push_back(MsgResult);
    // Other messages return before the script is touched and use up no answer.
    if (!IsQuestion(request.Type))
        return kMsgOk;
    if (script_.empty())
        return defaultAnswer_;
    const uint8_t answer = script_.front();
    script_.pop_front();
    return answer;
}

void RecordingPresenter::ShowPlain(const std::string& text)
{
    std::lock_guard lock(mutex_);
    plain_.push_back(text);
}

}  // namespace mivora
