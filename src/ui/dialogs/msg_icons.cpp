/*
 * Draws the message icons and the warning stripes in code, without image files. MsgIcon reduces
 * the message type to one of four signs and draws a triangle for a warning or a coloured disc for
 * the others, with DrawGlyph adding the character on top. StripeTile stands apart and gives a tile
 * that a brush can repeat.
 */
#include "ui/dialogs/msg_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace mivora::ui {

namespace {

// The order matters: MsgIcon uses the value as an index into look, where slot 1 stays empty
// because Warning returns earlier.
enum class Sign { Error, Warning, Info, Question };

Sign SignOf(TMsgType type)
{
    // Types four apart share a sign: 5 % 4 = 1 gives Warning as 1 does, and 4 gives Error as 0
    // does.
    switch (static_cast<uint8_t>(type) % 4) {
        case 1:
            return Sign::Warning;
        case 2:
            return Sign::Info;
        case 3:
            return Sign::Question;
        default:
            return Sign::Error;
    }
}

void DrawGlyph(QPainter& p, const QRectF& box, const QString& glyph, const QColor& color)
{
    QFont font;
    font.setBold(true);
    // An icon of 80 pixels has a box 76 high, and 76 * 0.62 = 47.12 is cut to 47 pixels.
    font.setPixelSize(static_cast<int>(box.height() * 0.62));
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, glyph);
}

}  // namespace

QPixmap MsgIcon(TMsgType type, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(2, 2, size - 4, size - 4);
    const Sign sign = SignOf(type);
    if (sign == Sign::Warning) {
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top());
        triangle.lineTo(box.right(), box.bottom());
        triangle.lineTo(box.left(), box.bottom());
        triangle.closeSubpath();
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
        p.setBrush(QColor(0xFF, 0xC8, 0x00));
        p.drawPath(triangle);
        // Lowering the top by a fifth moves the mark into the wide part of the triangle and
        // shrinks it: a box 76 high becomes 60.8, which gives 37 pixels.
        DrawGlyph(p, box.adjusted(0, box.height() * 0.2, 0, 0), "!", Qt::black);
        return pixmap;
    }
    const struct {
        QColor fill;
        QString glyph;
    } look[] = {{QColor(0xD0, 0x10, 0x10), QStringLiteral("\u2715")},
                {},
                {QColor(0x20, 0x70, 0xD0), QStringLiteral("i")},
                {QColor(0x20, 0x90, 0x50), QStringLiteral("?")}};
    const auto& l = look[static_cast<int>(sign)];
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(l.fill);
    p.drawEllipse(box);
    DrawGlyph(p, box, l.glyph, Qt::white);
    return pixmap;
}

QPixmap StripeTile()
{
    // The side is also the period of the bands: the tile is dark where x + y lies in 0 to 24 or 48
    // to 72, so the pattern repeats every 48 pixels both ways.
    constexpr int size = 48;
    QPixmap tile(size, size);
    tile.fill(QColor(0xFF, 0xC8, 0x00));
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x18, 0x18, 0x18));
    // Two half bands at the tile's corners and one through its middle, so tiles join.
    for (int offset : {-size, 0, size}) {
        QPolygonF band;
        band << QPointF(offset, size) << QPointF(offset + size / 2.0, size) << QPointF(offset + size * 1.5, 0)
             << QPointF(offset + size, 0);
        p.drawPolygon(band);
    }
    return tile;
}

}  // namespace mivora::ui
