#pragma once
// The numeric keypad (TAndKeyPadDialog): a touch operator's way to type a number into an
// edit. OK evaluates the value ("10/4" gives 2.5); Cancel leaves the edit as it was.
#include "ui/dialogs/keypad_dialog.h"

namespace mivora::ui {

class TAndKeyPadDialog : public TKeypadDialog {
    Q_OBJECT
public:
    explicit TAndKeyPadDialog(QWidget* parent);

protected:
    QString Confirmed(const QString& value) const override;
    QString Typed(const QString& text) const override;
};

}  // namespace mivora::ui
