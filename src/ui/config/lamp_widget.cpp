/*
 * Two self-painted circles: a setter stores a colour and requests a repaint, and the paint handler
 * draws from the stored value. The lamp takes ARGB directly, while the button keeps a BGR value
 * and converts it only when painting.
 */
#include "ui/config/lamp_widget.h"

#include <QPainter>

#include "core/conversions.h"

namespace mivora::ui {

LampWidget::LampWidget(QWidget* parent, int diameter) : QWidget(parent)
{
    setFixedSize(diameter + 10, diameter + 10);
}

void LampWidget::SetLamp(uint32_t argb, bool glow)
{
    if (argb == color_ && glow == glow_)
        return;
    color_ = argb;
    glow_ = glow;
    update();
}

void LampWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgba(color_);
    const QRectF all = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (glow_) {
        // The fade starts under the lamp's body. With diameter 30 the widget is 40 wide, the
        // halo's radius 19 and the body's 14, so the halo shows from about 0.74 of its radius,
        // already below alpha 200.
        QRadialGradient halo(all.center(), all.width() / 2);
        QColor inner = color;
        inner.setAlpha(200);
        QColor outer = color;
        outer.setAlpha(0);
        halo.setColorAt(0.6, inner);
        halo.setColorAt(1.0, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(all);
    }
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(color);
    p.drawEllipse(all.adjusted(5, 5, -5, -5));
}

ColorCircle::ColorCircle(QWidget* parent) : QPushButton(parent)
{
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
}

void ColorCircle::SetBgr(uint32_t bgr)
{
    bgr_ = bgr;
    update();
}

void ColorCircle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(isDown() ? QColor(0, 120, 215) : QColor(60, 60, 60), 2));
    p.setBrush(QColor::fromRgba(ColorToAlpha(bgr_)));
    p.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
}

}  // namespace mivora::ui
