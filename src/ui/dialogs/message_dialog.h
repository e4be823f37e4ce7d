#pragma once
// The message dialog (TAndMsgDialog): every message of the engine reaches the operator
// here, modal over the main window. It draws TMsgDialogState and forwards OK (Enter),
// Cancel (Esc) and Help (F1) to it.
#include <QDialog>

#include "core/msg_dialog_state.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace mivora::ui {

class TAndMsgDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAndMsgDialog(QWidget* parent);

    // Shows the message modally and returns the answer (kMsgOk or kMsgCancel).
    uint8_t Present(const MsgRequest& request);
    bool Presenting() const { return presenting_; }
    const TMsgDialogState& State() const { return state_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

private:
    void OkClick();
    void CancelClick();
    void HelpClick();
    void Redraw();
    void Finish();

    TMsgDialogState state_;
    bool presenting_ = false;
    QLabel* icon_;
    QPlainTextEdit* memo_;
    QPlainTextEdit* memoHlp_;
    QPushButton* ok_;
    QPushButton* help_;
    QPushButton* cancel_;
};

}  // namespace mivora::ui
