// Placeholders until the 3D view exists: an empty centre and no view buttons.
#include <QWidget>

#include "ui/station_dialogs.h"

namespace mivora::ui {

QWidget* CreateToolpathView(QWidget* parent) { return new QWidget(parent); }
QWidget* CreateViewButtons(QWidget* parent, QWidget*) { return new QWidget(parent); }

}  // namespace mivora::ui
