// Placeholders until the configuration and auto-detection dialogs exist.
#include "ui/station_dialogs.h"

namespace mivora::ui {

bool ExecConfigDialog(QWidget*) { return false; }
bool ExecAutoDetectDialog(QWidget*) { return false; }

}  // namespace mivora::ui
