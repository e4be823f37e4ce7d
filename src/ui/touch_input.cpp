/*
 * Each call builds its dialog on the stack, runs it and returns whether the edit was confirmed, so
 * no dialog state carries over to the next call.
 */
#include "ui/touch_input.h"

#include <QLineEdit>

#include "core/conversions.h"
#include "ui/dialogs/char_keypad.h"
#include "ui/dialogs/color_dialog.h"
#include "ui/dialogs/num_keypad.h"

namespace mivora::ui {

bool EditWithNumKeypad(QLineEdit* edit)
{
    TAndKeyPadDialog pad(edit->window());
    return pad.Edit(edit);
}

bool EditWithCharKeypad(QLineEdit* edit)
{
    TAndCharPadDialog pad(edit->window());
    return pad.Edit(edit);
}

bool PickColor(QWidget* parent, const QString& caption, uint32_t& bgr)
{
    TAndColorDialog dialog(parent);
    QColor color = QColor::fromRgba(ColorToAlpha(bgr));
    // On a refusal `bgr` keeps its old value; the conversion back runs only after a confirmed
    // pick.
    if (!dialog.Pick(caption, color))
        return false;
    // Back to the model's 0x00BBGGRR.
    bgr = static_cast<uint32_t>(color.blue()) << 16 | static_cast<uint32_t>(color.green()) << 8 |
          static_cast<uint32_t>(color.red());
    return true;
}

}  // namespace mivora::ui
