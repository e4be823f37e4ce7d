/*
 * Shows one message at a time and returns the operator's answer. Present hands the request to
 * state_, fills the widgets from it and blocks in exec(). The buttons, keys and close box decide
 * nothing themselves: they pass the action to state_, which either lets Finish end the dialog or
 * leaves it open for Redraw. The answer is read from state_, not from the QDialog result code.
 */
#include "ui/dialogs/message_dialog.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/event_log.h"
#include "ui/dialogs/dialog_look.h"
#include "ui/dialogs/msg_icons.h"

namespace mivora::ui {

namespace {

constexpr int kIconSize = 80;

QPlainTextEdit* MemoBox(const QString& name, const char* color, QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    // Without focus the text leaves Enter, Esc and F1 to the dialog's keyPressEvent.
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setFont(PointFont(17));
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setStyleSheet(QString("QPlainTextEdit { background: transparent; color: %1; }").arg(color));
    return memo;
}

}  // namespace

TAndMsgDialog::TAndMsgDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("AndMsgDialog");
    setWindowTitle("Mivora Dazuv");
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    setMinimumSize(760, 400);

    auto* frame = new QFrame(this);
    frame->setObjectName("RecWarn");
    // The #RecWarn selector keeps the border to this frame; a plain QFrame rule would also reach
    // the label and memos inside, which are QFrames too.
    frame->setStyleSheet("QFrame#RecWarn { background: #303030; border: 2px solid #DAA520; border-radius: 6px; }");
    icon_ = new QLabel(frame);
    icon_->setObjectName("RecSign");
    icon_->setFixedWidth(kIconSize + 16);
    icon_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    icon_->setStyleSheet("background: transparent; border: none; padding-top: 8px;");
    memo_ = MemoBox("Memo", "white", frame);
    memoHlp_ = MemoBox("MemoHlp", "aqua", frame);
    auto* inFrame = new QHBoxLayout(frame);
    inFrame->setContentsMargins(12, 12, 12, 12);
    inFrame->addWidget(icon_);
    inFrame->addWidget(memo_, 1);
    // Both memos have the same stretch and Redraw shows one of them at a time, so the visible one
    // takes the whole width beside the icon.
    inFrame->addWidget(memoHlp_, 1);

    ok_ = TouchButton("OK", "SbtnOk", this);
    help_ = TouchButton("Help", "SbtnHelp", this);
    help_->setCheckable(true);
    cancel_ = TouchButton("Cancel", "SbtnCancel", this);
    connect(ok_, &QPushButton::clicked, this, &TAndMsgDialog::OkClick);
    connect(cancel_, &QPushButton::clicked, this, &TAndMsgDialog::CancelClick);
    connect(help_, &QPushButton::clicked, this, &TAndMsgDialog::HelpClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->setSpacing(16);
    layout->addWidget(frame, 1);
    layout->addLayout(ButtonRow(cancel_, help_, ok_));
}

uint8_t TAndMsgDialog::Present(const MsgRequest& request)
{
    // state_ must take the request first, because the texts, the icon and the button visibility
    // below are read from it.
    state_.Show(request);
    memo_->setPlainText(QString::fromStdString(state_.Text()));
    memoHlp_->setPlainText(QString::fromStdString(state_.HelpText()));
    icon_->setPixmap(MsgIcon(state_.Type(), kIconSize));
    help_->setVisible(state_.HelpButtonVisible());
    cancel_->setVisible(state_.CancelVisible());
    Redraw();
    presenting_ = true;
    exec();
    presenting_ = false;
    return state_.Result();
}

void TAndMsgDialog::Redraw()
{
    memo_->setVisible(!state_.HelpShowing());
    memoHlp_->setVisible(state_.HelpShowing());
    // A click toggles the checkable button by itself; this brings it back in line with state_.
    // setChecked does not emit clicked, so HelpClick is not called again.
    help_->setChecked(state_.HelpShowing());
    update();
}

void TAndMsgDialog::OkClick()
{
    // A false answer means the message stays open, so only the view is refreshed.
    if (state_.Ok())
        Finish();
    else
        Redraw();
}

void TAndMsgDialog::CancelClick()
{
    if (state_.Cancel())
        Finish();
    else
        Redraw();
}

void TAndMsgDialog::HelpClick()
{
    state_.Help();
    Redraw();
}

void TAndMsgDialog::Finish()
{
    TLog::Sys("Sys:MsgDialog Close");
    done(state_.Result() == kMsgOk ? Accepted : Rejected);
}

void TAndMsgDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OkClick();
            break;
        case Qt::Key_Escape:
            CancelClick();
            break;
        case Qt::Key_F1:
            HelpClick();
            break;
        default:
            QDialog::keyPressEvent(event);
    }
}

// The window's close box answers like Cancel: a message that cannot be cancelled stays.
void TAndMsgDialog::closeEvent(QCloseEvent* event)
{
    // Ignored so that Qt does not close the window by itself; Finish closes it when state_ agrees.
    // The isVisible() test keeps a close event on a hidden dialog from giving an answer.
    event->ignore();
    if (isVisible())
        CancelClick();
}

void TAndMsgDialog::reject()
{
    // The base reject() would end exec() without asking state_.
    CancelClick();
}

void TAndMsgDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!state_.Stripes())
        return;
    QPainter p(this);
    // Child widgets are painted after their parent, so the stripes show only around the frame and
    // the buttons.
    p.fillRect(rect(), QBrush(StripeTile()));
}

}  // namespace mivora::ui
