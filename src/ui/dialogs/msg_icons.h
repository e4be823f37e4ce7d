#pragma once
// The message dialog's pictures: one icon per kind of message and the warning stripes.
#include <QPixmap>

#include "core/message_port.h"

namespace mivora::ui {

// Error, warning, information or question sign, `size` pixels square.
QPixmap MsgIcon(TMsgType type, int size);
// One tile of the yellow and black warning stripes.
QPixmap StripeTile();

}  // namespace mivora::ui
