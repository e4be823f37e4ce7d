#pragma once
// Helpers of the window tests: screenshots kept as artefacts, buttons found by caption.
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace mivora::test {

// Saves `widget` as build/artifacts/<name>.png (kept for people to look at).
void SaveScreenshot(QWidget* widget, const QString& name);
// The visible push button of `parent` with `caption` (nullptr when none).
QPushButton* FindButton(QWidget* parent, const QString& caption);
// A click as the operator's finger gives it: through the window system, so a window that a
// modal dialog blocks does not get it (a click sent to the widget itself would).
void OperatorClick(QWidget* widget);
// A key as the keyboard gives it: to the window that has the focus, through the window system.
void OperatorKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace mivora::test
