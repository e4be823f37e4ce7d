#pragma once
// The pictures on the two origin symbols: a rounded square with its caption ("WCS" for
// the work origin, "MCS" for the machine origin).
#include <QColor>
#include <QImage>
#include <QString>

namespace mivora {

QImage OriginSymbolImage(const QString& caption, const QColor& fill);

}  // namespace mivora
