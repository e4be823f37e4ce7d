#pragma once
// What the message dialog shows and how its buttons and keys answer: OK (Enter), Cancel
// (Esc) and Help (F1). The window draws this state; the rules stay testable without one.
#include <cstdint>
#include <string>

#include "core/message_port.h"

namespace mivora {

class TMsgDialogState {
public:
    // A new message: the text showing, help closed, MsgResult 0.
    void Show(const MsgRequest& request);

    // Each returns true when the dialog closes.
    bool Ok();
    bool Cancel();
    void Help();

    const std::string& Text() const { return text_; }
    const std::string& HelpText() const { return helpText_; }
    TMsgType Type() const { return type_; }
    bool HelpButtonVisible() const { return helpIndex_ != 0; }
    bool CancelVisible() const { return IsQuestion(type_); }
    bool Stripes() const { return static_cast<uint8_t>(type_) >= 4; }
    // The help text is showing in place of the message (the Help button stays pressed).
    bool HelpShowing() const { return helpShowing_; }
    // kMsgOk or kMsgCancel once closed.
    uint8_t Result() const { return result_; }

private:
    std::string text_;
    std::string helpText_;
    TMsgType type_ = TMsgType::mtError;
    int helpIndex_ = 0;
    bool helpShowing_ = false;
    uint8_t result_ = kMsgCancel;
};

}  // namespace mivora
