#pragma once
// What the two keypads share: the value line and the keys.
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace mivora::ui {

// LabValue: the value being typed, large and centred.
QLabel* ValueLine(QWidget* parent);
// One key of a keypad, named "Key" + its text.
QPushButton* KeyButton(const QString& text, QWidget* parent);

}  // namespace mivora::ui
