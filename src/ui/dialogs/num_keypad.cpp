/*
 * Lays out the numeric keypad on top of the shared keypad dialog, which supplies the value line
 * and the buttons. Two overrides make it numeric: Typed filters the typed text and Confirmed turns
 * the finished text into the result.
 */
#include "ui/dialogs/num_keypad.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "config/keypad_value.h"
#include "ui/dialogs/dialog_look.h"

namespace mivora::ui {

TAndKeyPadDialog::TAndKeyPadDialog(QWidget* parent) : TKeypadDialog(parent, "NumPad")
{
    setObjectName("AndKeyPadDialog");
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
            // A null entry leaves its grid cell empty, so the keys after it keep their own row and
            // column.
            if (!keys[row][col])
                continue;
            const QString text = keys[row][col];
            QPushButton* key = text == "DEL" ? DeleteKey(this) : CharKey(text, this);
            key->setMinimumSize(96, 80);
            grid->addWidget(key, row, col);
        }
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->addWidget(ValueLine());
    layout->addLayout(grid);
    layout->addLayout(ButtonRow(CancelButton(), nullptr, OkButton()));
}

QString TAndKeyPadDialog::Confirmed(const QString& value) const
{
    return QString::fromStdString(NumKeypadResult(value.toStdString()));
}

QString TAndKeyPadDialog::Typed(const QString& text) const
{
    // The size test is needed because contains() looks for a substring: "12" and an empty text
    // would both pass without it. Refused text comes back as a null string.
    return text.size() == 1 && QString("0123456789.-*/").contains(text) ? text : QString();
}

}  // namespace mivora::ui
