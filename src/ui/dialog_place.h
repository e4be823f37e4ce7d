#pragma once
// Where a dialog that accompanies a running program stands over the main window.
#include <QList>
#include <QPoint>
#include <QSize>

class QPushButton;
class QWidget;

namespace mivora::ui {

// The top-left corner (global) for a dialog of `size` in the lower right corner of
// `panel` (the right-hand panel), below its visible `buttons`: off the view's centre,
// where the followed tool is drawn, and off the answers the operator still has to give.
// Always the same place for the same window. Kept inside `window`.
QPoint BelowPanelButtons(const QWidget& panel, const QList<QPushButton*>& buttons, QSize size, const QWidget& window);

}  // namespace mivora::ui
