#include "ui/dialogs/char_keypad.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "ui/dialogs/dialog_look.h"

namespace mivora::ui {

namespace {

// The five rows of character keys; the first row ends with the delete key, and the space
// bar makes a sixth row.
const char* const kRows[5] = {"1234567890-+", "!@#$%^&*()=<>", "QWERTYUIOP[]", "ASDFGHJKL;:\\", "ZXCVBNM,./?"};
// Keys across the panel, per row.
const int kKeysPerRow[6] = {13, 13, 12, 12, 11, 11};
constexpr int kRowCount = 6;

}  // namespace

TAndCharPadDialog::TAndCharPadDialog(QWidget* parent) : TKeypadDialog(parent, "CharPad")
{
    setObjectName("AndCharPadDialog");
    resize(1040, 600);
    chars_ = new QWidget(this);
    chars_->setObjectName("PanelChars");
    chars_->setMinimumHeight(kRowCount * 64);

    for (int row = 0; row < 5; ++row) {
        const QString chars = QString::fromLatin1(kRows[row]);
        for (int col = 0; col < chars.size(); ++col)
            keys_.push_back({CharKey(chars.mid(col, 1), chars_), row, col, 1});
    }
    keys_.push_back({DeleteKey(chars_), 0, 12, 1});
    QPushButton* space = CharKey(" ", chars_);
    space->setObjectName("KeySpace");
    keys_.push_back({space, 5, 3, 5});

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->addWidget(ValueLine());
    layout->addWidget(chars_, 1);
    layout->addLayout(ButtonRow(CancelButton(), nullptr, OkButton()));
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
    TKeypadDialog::resizeEvent(event);
    // The layout has already given the panel its new size.
    LayOutKeys();
}

// A hardware keyboard types the pad's characters, letters in upper case.
QString TAndCharPadDialog::Typed(const QString& text) const
{
    const QString upper = text.toUpper();
    if (upper.size() != 1)
        return {};
    const bool onPad = upper == " " || std::any_of(std::begin(kRows), std::end(kRows), [&](const char* row) {
                           return QString::fromLatin1(row).contains(upper);
                       });
    return onPad ? upper : QString();
}

}  // namespace mivora::ui
