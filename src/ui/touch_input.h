#pragma once
// The touch keypads and the colour dialog, as the dialogs that edit values call them.
#include <QString>
#include <cstdint>

class QLineEdit;
class QWidget;

namespace mivora::ui {

// Numeric keypad over `edit` (its text is the value; OK writes the result back).
// True when the operator confirmed.
bool EditWithNumKeypad(QLineEdit* edit);
// Character keypad over `edit`, same rules.
bool EditWithCharKeypad(QLineEdit* edit);
// Colour dialog for a model colour (0x00BBGGRR) with `caption`; true and `bgr` changed on OK.
bool PickColor(QWidget* parent, const QString& caption, uint32_t& bgr);

}  // namespace mivora::ui
