#pragma once
// The numeric keypad (TAndKeyPadDialog): a touch operator's way to type a number into an
// edit. OK evaluates the value ("10/4" gives 2.5); Cancel leaves the edit as it was.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace mivora::ui {

class TAndKeyPadDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAndKeyPadDialog(QWidget* parent);

    // Edits `edit`'s text; true when the operator confirmed and the edit got the value.
    bool Edit(QLineEdit* edit);
    QString Value() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void Append(const QString& text);
    void Delete();
    void OkClick();
    void CancelClick();

    QLabel* value_;
    QString origVal_;
};

}  // namespace mivora::ui
