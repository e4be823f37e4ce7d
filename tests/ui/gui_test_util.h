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

}  // namespace mivora::test
