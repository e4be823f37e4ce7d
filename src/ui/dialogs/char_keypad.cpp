#include "ui/dialogs/char_keypad.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "config/keypad_value.h"
#include "core/event_log.h"
#include "ui/dialogs/dialog_look.h"
#include "ui/dialogs/keypad_look.h"

namespace mivora::ui {

namespace {

// The five rows of character keys; the first row ends with the delete key, and the space
// bar makes a sixth row.
const char* const kRows[5] = {"1234567890-+", "!@#$%^&*()=<>", "QWERTYUIOP[]", "ASDFGHJKL;:\\", "ZXCVBNM,./?"};
// Keys across the panel, per row.
const int kKeysPerRow[6] = {13, 13, 12, 12, 11, 11};
constexpr int kRowCount = 6;

}  // namespace

TAndCharPadDialog::TAndCharPadDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("AndCharPadDialog");
    setWindowTitle("Mivora Dazuv");
    setModal(true);
    resize(1040, 600);
    value_ = ValueLine(this);
    chars_ = new QWidget(this);
    chars_->setObjectName("PanelChars");
    chars_->setMinimumHeight(6 * 64);

    for (int row = 0; row < 5; ++row) {
        const QString chars = QString::fromLatin1(kRows[row]);
        for (int col = 0; col < chars.size(); ++col) {
            const QString text = chars.mid(col, 1);
            auto* key = KeyButton(text, chars_);
            connect(key, &QPushButton::clicked, this, [this, text] { Append(text); });
            keys_.push_back({key, row, col, 1});
        }
    }
    auto* del = KeyButton("DEL", chars_);
    connect(del, &QPushButton::clicked, this, &TAndCharPadDialog::Delete);
    keys_.push_back({del, 0, 12, 1});
    auto* space = KeyButton(" ", chars_);
    space->setObjectName("KeySpace");
    connect(space, &QPushButton::clicked, this, [this] { Append(" "); });
    keys_.push_back({space, 5, 3, 5});

    auto* ok = TouchButton("OK", "SbtnOk", this);
    auto* cancel = TouchButton("Cancel", "SbtnCancel", this);
    connect(ok, &QPushButton::clicked, this, &TAndCharPadDialog::OkClick);
    connect(cancel, &QPushButton::clicked, this, &TAndCharPadDialog::CancelClick);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->addWidget(value_);
    layout->addWidget(chars_, 1);
    layout->addLayout(ButtonRow(cancel, nullptr, ok));
}

// Each row's keys share the panel's width; every row is a sixth of its height.
void TAndCharPadDialog::LayOutKeys()
{
    const int height = chars_->height() / kRowCount;
    constexpr int gap = 3;
    for (const Key& key : keys_) {
        const int width = chars_->width() / kKeysPerRow[key.row];
        key.button->setGeometry(key.column * width + gap, key.row * height + gap, key.span * width - 2 * gap,
                                height - 2 * gap);
    }
}

void TAndCharPadDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The layout has already given the panel its new size.
    LayOutKeys();
}

bool TAndCharPadDialog::Edit(QLineEdit* edit)
{
    value_->setText(edit->text());
    TLog::Sys("Sys:CharPad Open (" + Value().toStdString() + ")");
    origVal_ = Value();
    const bool confirmed = exec() == Accepted;
    if (confirmed)
        edit->setText(Value());
    TLog::Sys("Sys:CharPad Close (" + Value().toStdString() + ")");
    return confirmed;
}

QString TAndCharPadDialog::Value() const
{
    return value_->text();
}

void TAndCharPadDialog::Append(const QString& text)
{
    value_->setText(Value() + text);
}

void TAndCharPadDialog::Delete()
{
    value_->setText(QString::fromStdString(KeypadDelete(Value().toStdString())));
}

void TAndCharPadDialog::OkClick()
{
    TLog::Sys("Usr:Ok");
    accept();
}

void TAndCharPadDialog::CancelClick()
{
    TLog::Sys("Usr:Cancel");
    value_->setText(origVal_);
    QDialog::reject();
}

void TAndCharPadDialog::reject()
{
    CancelClick();
}

// A hardware keyboard types the keypad's characters (letters in upper case).
void TAndCharPadDialog::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text().toUpper();
    const bool onPad = text.size() == 1 &&
                       (text == " " || std::any_of(std::begin(kRows), std::end(kRows),
                                                   [&](auto row) { return QString::fromLatin1(row).contains(text); }));
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OkClick();
    else if (event->key() == Qt::Key_Backspace)
        Delete();
    else if (onPad)
        Append(text);
    else
        QDialog::keyPressEvent(event);
}

}  // namespace mivora::ui
