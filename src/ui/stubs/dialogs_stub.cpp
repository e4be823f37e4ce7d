// Placeholders until the message dialog, tool table, load dialog, update check and styles exist.
#include "ui/station_dialogs.h"

namespace mivora::ui {

bool LoadStyle(const QString&) { return false; }

}  // namespace mivora::ui
