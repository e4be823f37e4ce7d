// Placeholder until the jog dialog exists.
#include "ui/station_dialogs.h"

namespace mivora::ui {

void ExecJogDialog(QWidget*) {}

}  // namespace mivora::ui
