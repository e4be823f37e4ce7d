/*
 * Shows the machine state as a coloured strip and, in an alarm, adds the reason, a warning and a
 * button. Show does all the drawing: it returns early when nothing has changed, and otherwise
 * takes the colours from LookOf and restyles the frame and its labels. The button just emits
 * AcknowledgeRequested; the strip stays as it is until the owner calls Show with another state.
 */
#include "ui/machine_state_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "machine/safe_stop.h"

namespace mivora::ui {

namespace {

struct Look {
    const char* background;
    const char* text;
};

// Calm tints for the ordinary states, so that the alarm's red stands out: green when the
// machine waits for work, yellow while a job has it, orange while the program waits for
// the operator, grey without a unit.
Look LookOf(MachineState state)
{
    // States without a case of their own, such as Measuring, get the yellow of the default.
    switch (state) {
        case MachineState::Disconnected:
            return {"#d8d8d8", "black"};
        case MachineState::Idle:
            return {"#c8f0c8", "black"};
        case MachineState::Held:
        case MachineState::ToolChange:
            return {"#ffc870", "black"};
        case MachineState::Alarm:
            return {"#d00000", "white"};
        default:
            return {"#fff08a", "black"};
    }
}

}  // namespace

MachineStateBar::MachineStateBar(QWidget* parent) : QFrame(parent)
{
    setObjectName("PanelMachineState");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 6, 4);
    row->setSpacing(16);
    stateLabel_ = new QLabel(this);
    stateLabel_->setObjectName("LbMachineState");
    detail_ = new QLabel(this);
    detail_->setObjectName("LbMachineAlarm");
    detail_->setWordWrap(true);
    acknowledge_ = new QPushButton("Potvrdit poruchu", this);
    acknowledge_->setObjectName("SbtnAlarmAck");
    acknowledge_->setFocusPolicy(Qt::NoFocus);  // Space belongs to the Stop request
    acknowledge_->setMinimumSize(200, 48);
    acknowledge_->setStyleSheet(
        "QPushButton { background: white; color: #a00000; font-weight: bold; font-size: 18px;"
        " border: 2px solid #600000; border-radius: 4px; padding: 4px 12px; }");
    row->addWidget(stateLabel_);
    row->addWidget(detail_, 1);
    row->addWidget(acknowledge_);
    connect(acknowledge_, &QPushButton::clicked, this, &MachineStateBar::AcknowledgeRequested);
    state_ = MachineState::Idle;  // differs from the first state shown, so that it is drawn
    Show(MachineState::Disconnected, {});
}

void MachineStateBar::Show(MachineState state, const QString& alarm)
{
    const bool alarmed = state == MachineState::Alarm;
    // With the alarm "E" the text is "Příčina: E", a line break and the warning; with an empty
    // reason the warning stands alone. Outside an alarm it is empty, so a changed reason causes no
    // redraw then.
    const QString detail =
        alarmed ? (alarm.isEmpty() ? "" : "Příčina: " + alarm + "\n") + QString(kMayStillMoveText).replace("\r\n", "\n")
                : QString();
    // Spares parsing the style sheets again for a repeated call. The text is compared with the
    // label's own, so the label must hold it unchanged.
    if (state == state_ && detail == detail_->text())
        return;
    state_ = state;
    const Look look = LookOf(state);
    // The selectors go by the object name set in the constructor; a frame renamed there alone
    // would lose its colours.
    setStyleSheet(QString("#PanelMachineState { background: %1; border-bottom: %2 solid #404040; }"
                          "#PanelMachineState QLabel { color: %3; background: transparent; }")
                      .arg(look.background, alarmed ? "4px" : "1px", look.text));
    stateLabel_->setText(alarmed ? MachineStateText(state) : QString("Stroj: ") + MachineStateText(state));
    stateLabel_->setStyleSheet(QString("font-weight: bold; font-size: %1px;").arg(alarmed ? 26 : 20));
    detail_->setText(detail);
    detail_->setStyleSheet("font-weight: bold; font-size: 18px;");
    detail_->setVisible(alarmed);
    acknowledge_->setVisible(alarmed);
}

QString MachineStateBar::Text() const
{
    // isHidden tells whether Show hid the label itself; isVisible would also be false while the
    // window is not shown, and the alarm text would be left out.
    return detail_->isHidden() ? stateLabel_->text() : stateLabel_->text() + "\n" + detail_->text();
}

}  // namespace mivora::ui
