#include "ui/message_presenter.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

#include "ui/dialogs/message_dialog.h"
#include "ui/station_dialogs.h"

namespace mivora::ui {

MessagePresenter::MessagePresenter(QWidget* mainWindow)
    : queue_(std::make_shared<SyncCallQueue>()), main_(mainWindow), dialog_(new TAndMsgDialog(mainWindow))
{
    // A waiting caller wakes the window thread, which runs its call from the event loop.
    // Calls are taken one after another, so two threads' messages never share the dialog.
    std::weak_ptr<SyncCallQueue> weak = queue_;
    queue_->SetWakeUp([this, weak] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, weak] {
                const auto queue = weak.lock();
                if (!queue || draining_)
                    return;
                draining_ = true;
                queue->RunPending();
                draining_ = false;
            },
            Qt::QueuedConnection);
    });
}

MessagePresenter::~MessagePresenter()
{
    Close();
}

void MessagePresenter::Close()
{
    queue_->Close();
}

uint8_t MessagePresenter::ShowMsg(const MsgRequest& request)
{
    uint8_t answer = kMsgCancel;
    queue_->Call([&] { answer = Present(request); });
    return answer;
}

void MessagePresenter::ShowPlain(const std::string& text)
{
    queue_->Call([&] { QMessageBox::information(main_, "Mivora Dazuv", QString::fromStdString(text)); });
}

// Window thread. A message raised while another is open (the window's own code inside a
// running message) gets a dialog of its own on top.
uint8_t MessagePresenter::Present(const MsgRequest& request)
{
    if (!main_)
        return kMsgCancel;
    uint8_t answer = kMsgCancel;
    if (dialog_ && !dialog_->Presenting()) {
        answer = dialog_->Present(request);
    } else {
        TAndMsgDialog nested(main_);
        answer = nested.Present(request);
    }
    // OK of a message that ends the program (the exit question) closes the main window.
    if (answer == kMsgOk && MsgCloseMain)
        QMetaObject::invokeMethod(main_, &QWidget::close, Qt::QueuedConnection);
    return answer;
}

void InstallMessagePresenter(QWidget* mainWindow)
{
    auto presenter = std::make_shared<MessagePresenter>(mainWindow);
    SetMsgPresenter(presenter);
    QObject::connect(mainWindow, &QObject::destroyed, [presenter] {
        SetMsgPresenter(nullptr);
        presenter->Close();
    });
}

}  // namespace mivora::ui
