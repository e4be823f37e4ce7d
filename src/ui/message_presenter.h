#pragma once
// The presenter of the engine's message port in the window: a message from any thread is
// shown as the modal message dialog on the window thread while the calling thread waits.
#include <QPointer>
#include <memory>

#include "core/message_port.h"
#include "core/sync_call.h"

class QWidget;

namespace mivora::ui {

class TAndMsgDialog;

class MessagePresenter : public MsgPresenter {
public:
    // Window thread; the dialog is created once over `mainWindow`.
    explicit MessagePresenter(QWidget* mainWindow);
    ~MessagePresenter() override;

    uint8_t ShowMsg(const MsgRequest& request) override;
    void ShowPlain(const std::string& text) override;

    // The window is going: callers still waiting are released (their question is
    // answered Cancel) and no message is shown any more.
    void Close();

    TAndMsgDialog* Dialog() const { return dialog_; }

private:
    uint8_t Present(const MsgRequest& request);

    std::shared_ptr<SyncCallQueue> queue_;
    QPointer<QWidget> main_;
    QPointer<TAndMsgDialog> dialog_;
    bool draining_ = false;
};

}  // namespace mivora::ui
