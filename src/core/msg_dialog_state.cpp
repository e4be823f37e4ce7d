#include "core/msg_dialog_state.h"

#include "core/event_log.h"

namespace mivora {

void TMsgDialogState::Show(const MsgRequest& request)
{
    text_ = request.Text;
    helpText_ = request.HelpText;
    type_ = request.Type;
    helpIndex_ = request.HelpIndex;
    helpShowing_ = false;
    result_ = kMsgCancel;
    MsgResult = kMsgCancel;
}

bool TMsgDialogState::Ok()
{
    if (helpShowing_) {
        TLog::Sys("Usr:Ok (close Help)");
        helpShowing_ = false;
        return false;
    }
    TLog::Sys("Usr:Ok (btn)");
    result_ = kMsgOk;
    MsgResult = kMsgOk;
    return true;
}

bool TMsgDialogState::Cancel()
{
    if (helpShowing_) {
        TLog::Sys("Usr:Cancel (close help)");
        helpShowing_ = false;
        return false;
    }
    // Only a question can be cancelled; Esc on any other message does nothing.
    if (!CancelVisible())
        return false;
    TLog::Sys("Usr:Cancel (btn)");
    result_ = kMsgCancel;
    MsgResult = kMsgCancel;
    MsgCloseMain = false;
    return true;
}

void TMsgDialogState::Help()
{
    if (helpShowing_) {
        helpShowing_ = false;
        return;
    }
    // F1 on a message without help has nothing to show.
    if (!HelpButtonVisible())
        return;
    TLog::Sys("Usr:Help");
    helpShowing_ = true;
}

}  // namespace mivora
