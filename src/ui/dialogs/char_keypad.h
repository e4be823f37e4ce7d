#pragma once
// The character keypad (TAndCharPadDialog): upper-case letters, digits and signs for the
// text edits of a touch operator. OK writes the value; Cancel leaves the edit as it was.
#include <QDialog>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mivora::ui {

class TAndCharPadDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAndCharPadDialog(QWidget* parent);

    bool Edit(QLineEdit* edit);
    QString Value() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Key {
        QPushButton* button;
        int row;
        int column;
        int span;
    };
    void LayOutKeys();
    void Append(const QString& text);
    void Delete();
    void OkClick();
    void CancelClick();

    QLabel* value_;
    QWidget* chars_;
    std::vector<Key> keys_;
    QString origVal_;
};

}  // namespace mivora::ui
