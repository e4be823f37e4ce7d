#pragma once
// The strip under the indicators that tells the operator what the machine does: its state
// in words, coloured by what it asks of the operator. In an alarm it turns red, says why
// motion is locked and that the machine may still move, and offers the acknowledgement.
#include <QFrame>

#include "machine/machine_supervisor.h"

class QLabel;
class QPushButton;

namespace mivora::ui {

class MachineStateBar : public QFrame {
    Q_OBJECT
public:
    explicit MachineStateBar(QWidget* parent);

    // Draws `state`; `alarm` is the alarm's reason (shown in Alarm only).
    void Show(MachineState state, const QString& alarm);
    MachineState State() const { return state_; }
    QString Text() const;

signals:
    // "Potvrdit poruchu" pressed.
    void AcknowledgeRequested();

private:
    MachineState state_ = MachineState::Disconnected;
    QLabel* stateLabel_;
    QLabel* detail_;
    QPushButton* acknowledge_;
};

}  // namespace mivora::ui
