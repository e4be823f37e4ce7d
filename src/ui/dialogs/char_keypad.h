#pragma once
// The character keypad (TAndCharPadDialog): upper-case letters, digits and signs for the
// text edits of a touch operator. OK writes the value; Cancel leaves the edit as it was.
#include <vector>

#include "ui/dialogs/keypad_dialog.h"

namespace mivora::ui {

class TAndCharPadDialog : public TKeypadDialog {
    Q_OBJECT
public:
    explicit TAndCharPadDialog(QWidget* parent);

protected:
    QString Typed(const QString& text) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Key {
        QPushButton* button;
        int row;
        int column;
        int span;
    };
    void LayOutKeys();

    QWidget* chars_;
    std::vector<Key> keys_;
};

}  // namespace mivora::ui
