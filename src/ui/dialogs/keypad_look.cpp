/*
 * Builds the value label and the keys of a keypad in one look; the given parent owns them, and no
 * click is connected here.
 */
#include "ui/dialogs/keypad_look.h"

#include <QLabel>
#include <QPushButton>

#include "ui/dialogs/dialog_look.h"

namespace mivora::ui {

QLabel* ValueLine(QWidget* parent)
{
    auto* value = new QLabel(parent);
    value->setObjectName("LabValue");
    value->setFont(PointFont(25, true));
    value->setAlignment(Qt::AlignCenter);
    value->setMinimumHeight(72);
    value->setFrameShape(QFrame::Panel);
    value->setFrameShadow(QFrame::Sunken);
    value->setTextFormat(Qt::PlainText);
    return value;
}

QPushButton* KeyButton(const QString& text, QWidget* parent)
{
    // "&" would mark a shortcut letter; doubled it shows itself.
    auto* key = new QPushButton(QString(text).replace("&", "&&"), parent);
    // The name keeps a single "&", so the key for "&" is called "Key&" although its caption is
    // "&&".
    key->setObjectName("Key" + text);
    key->setFont(PointFont(20, true));
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoDefault(false);
    return key;
}

}  // namespace mivora::ui
