/*
 * Runs the editing round of a touch keypad. The text of the value label is the value itself, so
 * the on-screen keys, the delete key and a hardware keyboard all change it through SetValue. Edit
 * copies the field's text in, runs the dialog modally and copies the value back after OK alone.
 * Leaving by Cancel or reject() goes through CancelClick, which restores the value Edit saved.
 */
#include "ui/dialogs/keypad_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "config/keypad_value.h"
#include "core/event_log.h"
#include "ui/dialogs/dialog_look.h"

namespace mivora::ui {

TKeypadDialog::TKeypadDialog(QWidget* parent, const char* logName) : QDialog(parent), logName_(logName)
{
    setWindowTitle("Mivora Dazuv");
    setModal(true);
    value_ = new QLabel(this);
    value_->setObjectName("LabValue");
    value_->setFont(PointFont(25, true));
    value_->setAlignment(Qt::AlignCenter);
    value_->setMinimumHeight(72);
    value_->setFrameShape(QFrame::Panel);
    value_->setFrameShadow(QFrame::Sunken);
    // Typed characters such as "<" must show as they are, not be read as markup.
    value_->setTextFormat(Qt::PlainText);
    ok_ = TouchButton("OK", "SbtnOk", this);
    cancel_ = TouchButton("Cancel", "SbtnCancel", this);
    connect(ok_, &QPushButton::clicked, this, &TKeypadDialog::OkClick);
    connect(cancel_, &QPushButton::clicked, this, &TKeypadDialog::CancelClick);
}

QPushButton* TKeypadDialog::CharKey(const QString& text, QWidget* parent)
{
    // "&" would mark a shortcut letter; doubled it shows itself.
    auto* key = new QPushButton(QString(text).replace("&", "&&"), parent);
    key->setObjectName("Key" + text);
    key->setFont(PointFont(20, true));
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoDefault(false);
    connect(key, &QPushButton::clicked, this, [this, text] { Append(text); });
    return key;
}

QPushButton* TKeypadDialog::DeleteKey(QWidget* parent)
{
    auto* key = CharKey("DEL", parent);
    // CharKey has already tied the click to Append; left in place, a press would also add the
    // letters "DEL" to the value.
    key->disconnect(this);
    connect(key, &QPushButton::clicked, this, &TKeypadDialog::Delete);
    return key;
}

bool TKeypadDialog::Edit(QLineEdit* edit)
{
    const std::string name = logName_;
    value_->setText(edit->text());
    TLog::Sys("Sys:" + name + " Open (" + Value().toStdString() + ")");
    origVal_ = Value();
    const bool confirmed = exec() == Accepted;
    if (confirmed)
        edit->setText(Value());
    TLog::Sys("Sys:" + name + " Close (" + Value().toStdString() + ")");
    return confirmed;
}

QString TKeypadDialog::Value() const
{
    return value_->text();
}

void TKeypadDialog::SetValue(const QString& value)
{
    value_->setText(value);
}

void TKeypadDialog::Append(const QString& text)
{
    SetValue(Value() + text);
}

void TKeypadDialog::Delete()
{
    SetValue(QString::fromStdString(KeypadDelete(Value().toStdString())));
}

void TKeypadDialog::OkClick()
{
    // Confirmed runs before accept(), so Edit puts the adjusted value into the field and logs it.
    SetValue(Confirmed(Value()));
    TLog::Sys("Usr:Ok");
    accept();
}

void TKeypadDialog::CancelClick()
{
    TLog::Sys("Usr:Cancel");
    SetValue(origVal_);
    // Calls the base version, since this class's reject() leads back here and would recurse
    // without end.
    QDialog::reject();
}

void TKeypadDialog::reject()
{
    CancelClick();
}

void TKeypadDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter and Backspace carry control characters as text, so their key codes are tested before
    // the result of Typed. Esc falls through to QDialog, which calls reject(), as long as Typed
    // gives nothing for it.
    const QString typed = event->text().isEmpty() ? QString() : Typed(event->text());
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OkClick();
    else if (event->key() == Qt::Key_Backspace)
        Delete();
    else if (!typed.isEmpty())
        Append(typed);
    else
        QDialog::keyPressEvent(event);
}

}  // namespace mivora::ui
