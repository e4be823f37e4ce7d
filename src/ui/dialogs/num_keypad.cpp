#include "ui/dialogs/num_keypad.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "config/keypad_value.h"
#include "core/event_log.h"
#include "ui/dialogs/dialog_look.h"
#include "ui/dialogs/keypad_look.h"

namespace mivora::ui {

TAndKeyPadDialog::TAndKeyPadDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("AndKeyPadDialog");
    setWindowTitle("Mivora Dazuv");
    setModal(true);
    value_ = ValueLine(this);

    // Four columns: digits, then the operators and DEL at the right and bottom.
    static const char* const keys[4][4] = {
        {"7", "8", "9", "-"},
        {"4", "5", "6", nullptr},
        {"1", "2", "3", "/"},
        {"0", ".", "*", "DEL"},
    };
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            if (!keys[row][col])
                continue;
            const QString text = keys[row][col];
            auto* key = KeyButton(text, this);
            key->setMinimumSize(96, 80);
            if (text == "DEL")
                connect(key, &QPushButton::clicked, this, &TAndKeyPadDialog::Delete);
            else
                connect(key, &QPushButton::clicked, this, [this, text] { Append(text); });
            grid->addWidget(key, row, col);
        }

    auto* ok = TouchButton("OK", "SbtnOk", this);
    auto* cancel = TouchButton("Cancel", "SbtnCancel", this);
    connect(ok, &QPushButton::clicked, this, &TAndKeyPadDialog::OkClick);
    connect(cancel, &QPushButton::clicked, this, &TAndKeyPadDialog::CancelClick);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->addWidget(value_);
    layout->addLayout(grid);
    layout->addLayout(ButtonRow(cancel, nullptr, ok));
}

bool TAndKeyPadDialog::Edit(QLineEdit* edit)
{
    value_->setText(edit->text());
    TLog::Sys("Sys:NumPad Open (" + Value().toStdString() + ")");
    origVal_ = Value();
    const bool confirmed = exec() == Accepted;
    if (confirmed)
        edit->setText(Value());
    TLog::Sys("Sys:NumPad Close (" + Value().toStdString() + ")");
    return confirmed;
}

QString TAndKeyPadDialog::Value() const
{
    return value_->text();
}

void TAndKeyPadDialog::Append(const QString& text)
{
    value_->setText(Value() + text);
}

void TAndKeyPadDialog::Delete()
{
    value_->setText(QString::fromStdString(KeypadDelete(Value().toStdString())));
}

void TAndKeyPadDialog::OkClick()
{
    value_->setText(QString::fromStdString(NumKeypadResult(Value().toStdString())));
    TLog::Sys("Usr:Ok");
    accept();
}

void TAndKeyPadDialog::CancelClick()
{
    TLog::Sys("Usr:Cancel");
    value_->setText(origVal_);
    QDialog::reject();
}

void TAndKeyPadDialog::reject()
{
    CancelClick();
}

// A hardware keyboard works too: digits and operators, Backspace, Enter and Esc.
void TAndKeyPadDialog::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OkClick();
    else if (event->key() == Qt::Key_Backspace)
        Delete();
    else if (text.size() == 1 && QString("0123456789.-*/").contains(text))
        Append(text);
    else
        QDialog::keyPressEvent(event);
}

}  // namespace mivora::ui
