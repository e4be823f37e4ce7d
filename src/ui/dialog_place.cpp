/*
 * Computes a global position from the panel's corner, the lowest visible button and the window's
 * bounds, moving nothing itself.
 */
#include "ui/dialog_place.h"

#include <QPushButton>
#include <QRect>
#include <algorithm>

namespace mivora::ui {

namespace {
constexpr int kGap = 8;
}  // namespace

QPoint BelowPanelButtons(const QWidget& panel, const QList<QPushButton*>& buttons, QSize size, const QWidget& window)
{
    const QRect area(panel.mapToGlobal(QPoint(0, 0)), panel.size());
    int top = area.bottom() + 1 - size.height();
    for (const QPushButton* button : buttons)
        if (button->isVisible())
            top = std::max(top, button->mapToGlobal(QPoint(0, button->height())).y() + kGap);
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
    const int left = std::max(inside.left(), area.right() + 1 - size.width());
    // The window's limit wins over the buttons. The inner maximum keeps the range valid when the
    // dialog is taller than the window, pinning it to the top.
    top = std::clamp(top, inside.top(), std::max(inside.top(), inside.bottom() + 1 - size.height()));
    return {left, top};
}

}  // namespace mivora::ui
