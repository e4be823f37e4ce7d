#pragma once
// The windows the main window opens, one entry each. Every entry is implemented in the
// dialog's own file; the main window knows nothing else of them.
#include <QString>

class QWidget;

namespace mivora::ui {

// --- message dialog, keypads, colour dialog, tool table, load dialog, update check, styles ---
// The message dialog becomes the presenter of the engine's message port (every engine
// message is shown as the modal message dialog over `mainWindow`).
void InstallMessagePresenter(QWidget* mainWindow);
// The tool table dialog, modal; true on OK.
bool ExecToolTableDialog(QWidget* parent);
// The load dialog over the engine's loader for `file`, modal; true when the program loaded.
bool ExecLoadDialog(QWidget* parent, const QString& file);
// The update check of the first showing: runs in the background, answers on the window thread.
void StartUpdateCheck(QWidget* mainWindow);
// Applies Styles/<name> (a Qt style sheet) to the application; false when it cannot be read.
bool LoadStyle(const QString& name);

// --- configuration, import, auto-detection ---
// The configuration dialog "Nastavení", modal; true on OK.
bool ExecConfigDialog(QWidget* parent);
// The auto-detection dialog, modal; true when the unit was found and connected.
bool ExecAutoDetectDialog(QWidget* parent);

// --- 3D view ---
// The toolpath view that fills the main window's centre, and its column of view buttons.
QWidget* CreateToolpathView(QWidget* parent);
QWidget* CreateViewButtons(QWidget* parent, QWidget* view);

// --- machine dialogs ---
// Referencing, jog and sensor dialogs (the sensor dialog is not modal).
void ExecReferencingDialog(QWidget* parent);
// A referencing left running in the background is stopped in its dialog, shown modally
// again; false when none runs.
bool StopBackgroundReferencing(QWidget* parent);
void ExecJogDialog(QWidget* parent);
void ShowSensorDialog(QWidget* parent, int type);

}  // namespace mivora::ui
