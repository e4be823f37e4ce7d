#pragma once
// What every dialog of the station shares in its look: touch-sized buttons and the
// OK / Help / Cancel row.
#include <QString>

class QBoxLayout;
class QFont;
class QPushButton;
class QWidget;

namespace mivora::ui {

// The smallest height of anything a finger presses.
inline constexpr int kTouchHeight = 64;

// A button a finger can hit, named after its role (object name, e.g. "SbtnOk").
QPushButton* TouchButton(const QString& text, const QString& name, QWidget* parent);

// The dialogs' button row: Cancel left, Help centred (when given), OK right.
QBoxLayout* ButtonRow(QPushButton* cancel, QPushButton* help, QPushButton* ok);

// A font of `points` size, optionally bold.
QFont PointFont(int points, bool bold = false);

}  // namespace mivora::ui
