#pragma once
// The right panel during an interruption or a tool change: the cause and what caused it
// in a yellow box, and the operator's answers (continue, end, measure on the fixed sensor).
#include <QWidget>

class QLabel;
class QPushButton;

namespace mivora::ui {

class StatusIndicator;

class IntrPanel : public QWidget {
    Q_OBJECT
public:
    explicit IntrPanel(QWidget* parent);

    // Cause and info texts; the fixed-sensor button usable only when that sensor is in use.
    void Show(const QString& cause, const QString& info, bool fixedSensor);
    QString Cause() const;
    QString Info() const;
    QList<QPushButton*> Buttons() const;
    // The answers wait while a tool measurement runs: the program is not asked then.
    void SetAnswerable(bool answerable);

signals:
    // "Počátek Z": set the origin as the menu's "Počátek" does.
    void OriginRequested();

private:
    StatusIndicator* box_;
    QLabel* cause_;
    QLabel* info_;
    QPushButton* cont_;
    QPushButton* end_;
    QPushButton* pevSenz_;
    bool fixedSensor_ = false;
    bool answerable_ = true;
    QList<QPushButton*> buttons_;
};

}  // namespace mivora::ui
