#include "ui/status_indicator.h"

#include <QPainter>

namespace mivora::ui {

QColor Argb(uint32_t argb)
{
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
    p.setPen(fill.lightness() > 90 ? Qt::black : Qt::white);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(std::max(12, std::min(height() / 2, 22)));
    p.setFont(f);
    p.drawText(box, Qt::AlignCenter, caption_);
}

}  // namespace mivora::ui
