#pragma once
// What every screen of the station must give the operator: text readable against what it is
// drawn on, and text that fits where it is drawn. Each check looks at the widgets of one
// window that draw text, as rendered, and lists the ones that fail.
#include <QString>
#include <QStringList>

class QWidget;

namespace mivora::test {

// WCAG contrast of two colours (1 .. 21).
double ContrastRatio(unsigned rgbA, unsigned rgbB);

// Every visible, enabled widget of `window` that draws text whose text colour against the
// background it is drawn on is below 4.5:1 (3:1 for text of 18 pt, or 14 pt bold), as
// "name 'text': 2.1:1 (#e6e6e6 on #ffffff)". `exceptions` are object names let through.
QStringList LowContrastTexts(QWidget* window, const QStringList& exceptions = {});

// Every visible label or button of `window` whose text is cut: wider or taller than the room
// it has (a single-line text) or taller than its room (wrapped text).
QStringList CutTexts(QWidget* window);

}  // namespace mivora::test
