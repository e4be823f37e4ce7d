// Placeholders until the jog and sensor dialogs exist.
#include "ui/station_dialogs.h"

namespace mivora::ui {

void ExecJogDialog(QWidget*) {}
void ShowSensorDialog(QWidget*, int) {}

}  // namespace mivora::ui
