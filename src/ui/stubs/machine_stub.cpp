// Placeholders until the referencing, jog and sensor dialogs exist.
#include "ui/station_dialogs.h"

namespace mivora::ui {

void ExecReferencingDialog(QWidget*) {}
void ExecJogDialog(QWidget*) {}
void ShowSensorDialog(QWidget*, int) {}

}  // namespace mivora::ui
