/*
 * Holds what the machine dialogs share: the bridge to the user interface, colour and panel
 * helpers, touch-sized buttons, a timer and key handling. Timeouts and key presses are handed to
 * the derived class through Tick and Key.
 */
#include "ui/machine/machine_dialog_base.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/machine_state.h"
#include "core/ui_bridge.h"

namespace mivora::ui {

namespace {
// Not owned: whoever sets it must keep the object alive or set null again. With null the headless
// bridge is used.
UiBridge* bridge_ = nullptr;
constexpr int kMinTouchHeight = 48;
}  // namespace

UiBridge& MachineDialogBridge()
{
    return bridge_ ? *bridge_ : HeadlessUiBridge();
}

void SetMachineDialogBridge(UiBridge* bridge)
{
    bridge_ = bridge;
}

// X, Y and Z count only together with Shift; without it they become Other, like any key not
// listed.
DialogKey ToDialogKey(int key, bool shift)
{
    switch (key) {
        case Qt::Key_Space:
            return DialogKey::Space;
        case Qt::Key_Escape:
            return DialogKey::Esc;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return DialogKey::Enter;
        case Qt::Key_O:
            return DialogKey::O;
        case Qt::Key_X:
            return shift ? DialogKey::ShiftX : DialogKey::Other;
        case Qt::Key_Y:
            return shift ? DialogKey::ShiftY : DialogKey::Other;
        case Qt::Key_Z:
            return shift ? DialogKey::ShiftZ : DialogKey::Other;
        default:
            return DialogKey::Other;
    }
}

QString CssColour(uint32_t argb)
{
    // The mask drops the alpha byte and the padding keeps six digits: 0xFF00000A gives "#00000a".
    return QString("#%1").arg(argb & 0xFFFFFF, 6, 16, QChar('0'));
}

void SetTextColour(QLabel* label, uint32_t argb)
{
    label->setStyleSheet("color: " + CssColour(argb) + ";");
}

QWidget* DarkPanel(QWidget* parent, QLayout* rows, QLabel* state)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName("StatusPanel");
    // The selector names the panel, so the background and the round corners do not spread to the
    // labels inside it.
    panel->setStyleSheet("#StatusPanel { background: #1c1f22; border-radius: 8px; }");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addLayout(rows);
    layout->addSpacing(10);
    layout->addWidget(state);
    return panel;
}

MachineDialogBase::MachineDialogBase(QWidget* parent, const QString& title) : QDialog(parent)
{
    setWindowTitle(title);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

QPushButton* MachineDialogBase::TouchButton(const QString& caption)
{
    auto* button = new QPushButton(caption, this);
    // The height follows the panel setting but stays at 48 or more: a modifier of 0 gives 65, and
    // -30 gives 48 instead of 35.
    button->setMinimumHeight(std::max(kMinTouchHeight, 65 + RGlob.PanelBtnsMod));
    button->setMinimumWidth(110);
    QFont font = button->font();
    font.setPointSize(13);
    button->setFont(font);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void MachineDialogBase::SetTimer(bool on)
{
    if (!on) {
        timer_.stop();
        return;
    }
    // The floor of 10 ms matters for a setting of 0, with which the timer would fire on every pass
    // of the event loop.
    timer_.setInterval(std::max(10, int(RGlob.StatTimInterval)));
    if (!timer_.isActive())
        timer_.start();
}

// Repeats of a held key are dropped, so one press acts once. Nothing is passed on to QDialog, so
// Escape and Enter do not close the dialog here; the derived class decides in Key.
void MachineDialogBase::keyPressEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return;
    Key(ToDialogKey(event->key(), event->modifiers() & Qt::ShiftModifier));
}

}  // namespace mivora::ui
