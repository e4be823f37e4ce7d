/*
 * Paints the picture of an origin symbol in memory: a filled square with a pale border, then the
 * caption over it on a transparent ground.
 */
#include "ui/view/symbol_texture.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace mivora {
namespace {

constexpr int kSize = 256;

}  // namespace

QImage OriginSymbolImage(const QString& caption, const QColor& fill)
{
    QImage image(kSize, kSize, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 10 pixel pen reaches 5 pixels beyond this edge, so 3 transparent pixels remain around
    // the border.
    const QRectF square(8, 8, kSize - 16, kSize - 16);
    painter.setPen(QPen(QColor(255, 255, 255, 230), 10));
    painter.setBrush(fill);
    painter.drawRoundedRect(square, 40, 40);

    QFont font("DejaVu Sans");
    font.setBold(true);
    font.setPixelSize(86);
    // An outlined caption stays readable over any floor or toolpath colour.
    QPainterPath text;
    const QFontMetricsF metrics(font);
    // addText takes the baseline: with ascent 80 and descent 20 it lies at 158, and the text spans
    // 78 to 178, centred on 128.
    const QPointF origin((kSize - metrics.horizontalAdvance(caption)) / 2,
                         (kSize + metrics.ascent() - metrics.descent()) / 2);
    text.addText(origin, font, caption);
    painter.setPen(QPen(QColor(0, 0, 0, 200), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(text);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(text);
    return image;
}

}  // namespace mivora
