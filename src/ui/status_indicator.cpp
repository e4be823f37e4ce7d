/*
 * Draws a captioned, rounded box whose colours are set from outside. The setters store the new
 * values and ask for a repaint, and paintEvent derives the text colour and font from the stored
 * state each time, so nothing derived has to be kept in step.
 */
#include "ui/status_indicator.h"

#include <QPainter>

namespace mivora::ui {

QColor Argb(uint32_t argb)
{
    // fromRgba keeps the alpha byte, which the QColor constructor taking a plain RGB value
    // ignores.
    return QColor::fromRgba(argb);
}

StatusIndicator::StatusIndicator(const QString& objectName, const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption), fill_(indicator_color::kBlinkDark), stroke_(indicator_color::kFaultStroke)
{
    setObjectName(objectName);
    setMinimumHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void StatusIndicator::SetColors(uint32_t fill, uint32_t stroke)
{
    // Repeated refreshes with the same colours cost no repaint.
    if (fill == fill_ && stroke == stroke_)
        return;
    fill_ = fill;
    stroke_ = stroke;
    update();
}

void StatusIndicator::SetFill(uint32_t fill)
{
    SetColors(fill, stroke_);
}

void StatusIndicator::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void StatusIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    p.setPen(QPen(Argb(stroke_), 2));
    p.setBrush(Argb(fill_));
    p.drawRoundedRect(box, 6, 6);
    // Dark text on the light fills, white on the dark reds.
    const QColor fill = Argb(fill_);
    // Lightness is the mean of the largest and smallest channel: kBlinkDark gives 68 and white
    // text, kBlinkBright 110 and black.
    p.setPen(fill.lightness() > 90 ? Qt::black : Qt::white);
    p.setFont(CaptionFont());
    p.drawText(box, Qt::AlignCenter, caption_);
}

QRect StatusIndicator::CaptionRoom() const
{
    return rect().adjusted(6, 4, -6, -4);  // inside the rounded frame
}

// Half the height, up to 22 px, and smaller when the caption would not fit across.
QFont StatusIndicator::CaptionFont() const
{
    QFont f = font();
    f.setBold(true);
    // Height 28 starts at 14 px and height 60 at 22 px; the loop then shrinks a wide caption, but
    // never below 9 px.
    int size = std::max(12, std::min(height() / 2, 22));
    f.setPixelSize(size);
    while (size > 9 && QFontMetrics(f).horizontalAdvance(caption_) > CaptionRoom().width())
        f.setPixelSize(--size);
    return f;
}

}  // namespace mivora::ui
