#pragma once
// What the referencing, jog and sensor dialogs share: touch-sized buttons, the status timer
// that polls the engine's dialog state, and the keys the engine's dialogs understand.
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include "machine/setup_dialog_model.h"

class QKeyEvent;
class QLayout;
class QLabel;
class QPushButton;

namespace mivora {
class UiBridge;
}

namespace mivora::ui {

// The bridge the machine dialogs hand to the engine (the window's; headless until it is set).
UiBridge& MachineDialogBridge();
void SetMachineDialogBridge(UiBridge* bridge);

// Qt key (with Shift) to the engine's dialog key.
DialogKey ToDialogKey(int key, bool shift);
// Opaque ARGB as a style-sheet colour.
QString CssColour(uint32_t argb);
// A label's text colour from an engine ARGB colour.
void SetTextColour(QLabel* label, uint32_t argb);
// The dark status panel the dialogs draw their coloured texts on (readable in every style):
// `rows` above, `state` (the state line) below.
QWidget* DarkPanel(QWidget* parent, QLayout* rows, QLabel* state);

// The one dialog of its kind over `parent`, made at its first use (and again for a new
// main window, which took the old one with it).
template <typename Dialog>
Dialog& StationDialog(QWidget* parent)
{
    static QPointer<Dialog> dialog;
    if (!dialog || dialog->parentWidget() != parent)
        dialog = new Dialog(parent);
    return *dialog;
}

class MachineDialogBase : public QDialog {
    Q_OBJECT
public:
    explicit MachineDialogBase(QWidget* parent, const QString& title);

protected:
    // A touch-sized button (the height of the main window's menu buttons).
    QPushButton* TouchButton(const QString& caption);
    // Starts or stops the status timer at StatTimInterval.
    void SetTimer(bool on);
    // One status-timer tick: ask the engine, then draw.
    virtual void Tick() = 0;
    // Keys go to the engine; Esc and Enter never close the dialog behind its back.
    void keyPressEvent(QKeyEvent* event) override;
    virtual void Key(DialogKey key) = 0;

private:
    QTimer timer_;
};

}  // namespace mivora::ui
