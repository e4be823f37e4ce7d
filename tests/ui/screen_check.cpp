/*
 * Measures the texts of a window as it stands and returns one line of description for each that
 * fails. Both checks take their labels and buttons from TextWidgets, which drops hidden, empty and
 * scrolled-away ones. The contrast check grabs the window once, cuts out each widget's rectangle,
 * estimates the background there and compares luminances. The fit check compares font metrics with
 * the room that the widget and its parents leave, and treats the captions of status indicators
 * separately. Nothing is kept between calls, so the window must be shown and laid out beforehand.
 */
#include "screen_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>
#include "ui/status_indicator.h"

namespace mivora::test {

namespace {

// Turns an sRGB channel of 0 to 255 into linear light of 0 to 1, with a straight line for the
// darkest values and a power curve above. Half the number is far less than half the light: 128
// gives about 0.216.
double Channel(int c)
{
    const double s = c / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double Luminance(QRgb rgb)
{
    return 0.2126 * Channel(qRed(rgb)) + 0.7152 * Channel(qGreen(rgb)) + 0.0722 * Channel(qBlue(rgb));
}

// Sums the differences of the three channels. Against black, #131313 is near (57) and #141414 is
// not (60).
bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 60;
}

// The colour the text stands on: of the widget's pixels that are not the text's own (nor
// its anti-aliased edge), the one of middle brightness (a gradient or a frame does not
// decide it).
QRgb Background(const QImage& picture, QRgb text)
{
    std::vector<std::pair<double, QRgb>> pixels;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y) | 0xFF000000;
            if (!Near(p, text))
                pixels.emplace_back(Luminance(p), p);
        }
    // Happens when the picture is empty or each pixel is close to the text colour. Returning the
    // text colour gives a ratio of 1, so the widget is reported instead of passing unseen.
    if (pixels.empty())
        return text;
    // Puts the median in its place without sorting the rest. With an even count it is the upper of
    // the two middle pixels: index 2 of 4.
    std::nth_element(pixels.begin(), pixels.begin() + pixels.size() / 2, pixels.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return pixels[pixels.size() / 2].second;
}

QString TextOf(const QWidget* w)
{
    // A label that shows a picture counts as having no text, so TextWidgets leaves it out.
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->pixmap().isNull() ? label->text() : QString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    return {};
}

bool Large(const QFont& f)
{
    // A font sized in pixels has no point size (-1), so its pixels are converted at 96 per inch:
    // 24 px becomes 18 pt and counts as large.
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 0.75;
    return points >= 18.0 || (f.bold() && points >= 14.0);
}

QString Name(const QWidget* w)
{
    return (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName()) + " '" +
           TextOf(w).simplified() + "'";
}

QList<QWidget*> TextWidgets(QWidget* window)
{
    QList<QWidget*> found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Scrolled out of sight is not drawn.
        if (!w->isVisibleTo(window) || TextOf(w).trimmed().isEmpty() || w->visibleRegion().isEmpty())
            continue;
        // The text of such a label holds its markup, which would be measured as if it were drawn.
        if (const auto* label = qobject_cast<const QLabel*>(w); label && label->textFormat() == Qt::RichText)
            continue;
        found << w;
    }
    return found;
}

// What its parents leave of `w` (in its own coordinates): a parent cuts what sticks out of
// it; a scroll area's view only hides what is scrolled away, which is no cut.
QRect RoomInParents(const QWidget* w)
{
    QRect room = w->rect();
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        // Here `p` is the view of a scroll area. Going on would count content that can be scrolled
        // into sight as cut.
        if (qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
            break;
        // Moves the parent's rectangle into the coordinates of `w` by way of the window. A widget
        // 40 wide at x = 90 in a parent 100 wide sees that parent from -90 to 9, which leaves it
        // 10 pixels.
        room &= QRect(p->mapTo(w->window(), QPoint(0, 0)) - w->mapTo(w->window(), QPoint(0, 0)), p->size());
    }
    return room;
}

}  // namespace

double ContrastRatio(unsigned rgbA, unsigned rgbB)
{
    const double a = Luminance(rgbA);
    const double b = Luminance(rgbB);
    // The lighter colour is always on top, so the order of the arguments does not matter. Black
    // and white give 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QStringList LowContrastTexts(QWidget* window, const QStringList& exceptions)
{
    const QImage screen = window->grab().toImage();
    // The grabbed picture is in device pixels while widget geometry is not. At a scale of 2, a
    // widget at x = 100 starts at 200 in the picture.
    const double scale = screen.width() / double(window->width());
    QStringList low;
    for (QWidget* w : TextWidgets(window)) {
        if (!w->isEnabled() || exceptions.contains(w->objectName()))
            continue;  // a disabled control is meant to recede
        const QRgb text = w->palette().color(w->foregroundRole()).rgb();
        const QRect at(w->mapTo(window, QPoint(0, 0)) * scale, w->size() * scale);
        const QRgb back = Background(screen.copy(at), text);
        const double ratio = ContrastRatio(text, back);
        if (ratio < (Large(w->font()) ? 3.0 : 4.5))
            low << QString("%1: %2:1 (%3 on %4)")
                       .arg(Name(w))
                       .arg(ratio, 0, 'f', 1)
                       .arg(QColor(text).name(), QColor(back).name());
    }
    return low;
}

QStringList CutTexts(QWidget* window)
{
    QStringList cut;
    for (const ui::StatusIndicator* lamp : window->findChildren<ui::StatusIndicator*>()) {
        if (!lamp->isVisibleTo(window) || lamp->Caption().isEmpty())
            continue;
        const QSize need = QFontMetrics(lamp->CaptionFont()).size(0, lamp->Caption());
        const QRect room = lamp->CaptionRoom().intersected(RoomInParents(lamp));
        if (need.width() > room.width() || need.height() > room.height())
            cut << QString("%1 '%2': needs %3x%4, has %5x%6")
                       .arg(lamp->objectName(), lamp->Caption())
                       .arg(need.width())
                       .arg(need.height())
                       .arg(room.width())
                       .arg(room.height());
    }
    for (QWidget* w : TextWidgets(window)) {
        const QFontMetrics metrics(w->font());
        // An '&' that marks a shortcut takes no width when drawn.
        const QString text = TextOf(w).remove('&');
        QRect room = w->contentsRect().intersected(RoomInParents(w));
        bool wraps = false;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            wraps = label->wordWrap();
            room.adjust(label->margin() + label->indent() * 0, label->margin(), -label->margin(), -label->margin());
        } else {
            room.adjust(4, 2, -4, -2);  // the button's frame
        }
        // Wrapped text is laid out in the width it has, so only its height can show a cut.
        // Single-line text is measured in a box far larger than a screen, so that its true width
        // comes out.
        const QRect need = wraps ? metrics.boundingRect(room, Qt::TextWordWrap, text)
                                 : metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, text);
        if ((!wraps && need.width() > room.width()) || need.height() > room.height())
            cut << QString("%1: needs %2x%3, has %4x%5")
                       .arg(Name(w))
                       .arg(need.width())
                       .arg(need.height())
                       .arg(room.width())
                       .arg(room.height());
    }
    return cut;
}

}  // namespace mivora::test
