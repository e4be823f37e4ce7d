#include "ui/touch_input.h"

// Placeholder until the keypads and the colour dialog exist: nothing is edited.
namespace mivora::ui {

bool EditWithNumKeypad(QLineEdit*) { return false; }
bool EditWithCharKeypad(QLineEdit*) { return false; }
bool PickColor(QWidget*, const QString&, uint32_t&) { return false; }

}  // namespace mivora::ui
