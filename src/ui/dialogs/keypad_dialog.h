#pragma once
// What the two touch keypads share: the value line (LabValue), its original value
// (OrigVal) restored by Cancel, the delete key, OK and Cancel, a hardware keyboard, and
// the log lines "Sys:<Name> Open (value)" and "Sys:<Name> Close (value)".
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mivora::ui {

class TKeypadDialog : public QDialog {
    Q_OBJECT
public:
    // Edits `edit`'s text; true when the operator confirmed and the edit got the value.
    bool Edit(QLineEdit* edit);
    QString Value() const;

protected:
    // `logName` names the pad in the log ("NumPad", "CharPad").
    TKeypadDialog(QWidget* parent, const char* logName);

    // The key of a character of the pad, named "Key" + its text; the delete key ("DEL").
    QPushButton* CharKey(const QString& text, QWidget* parent);
    QPushButton* DeleteKey(QWidget* parent);
    // The value line, and the OK / Cancel row, laid out by the pad.
    QLabel* ValueLine() const { return value_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    void Append(const QString& text);
    void SetValue(const QString& value);
    // What OK does to the value before it goes into the edit.
    virtual QString Confirmed(const QString& value) const { return value; }
    // The character a hardware key types, empty when the pad has no such key.
    virtual QString Typed(const QString& text) const = 0;

    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void Delete();
    void OkClick();
    void CancelClick();

    const char* const logName_;
    QLabel* value_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QString origVal_;
};

}  // namespace mivora::ui
