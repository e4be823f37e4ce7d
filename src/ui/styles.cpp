// Window styles: Styles/<name>.style applied to the whole application as a Qt style sheet.
#include <QApplication>
#include <QFile>

#include "config/style_files.h"
#include "core/event_log.h"
#include "ui/station_dialogs.h"

namespace mivora::ui {

bool LoadStyle(const QString& name)
{
    static QString applied;
    if (name.isEmpty() || name == applied)
        return !name.isEmpty();
    TLog::Sys("Sys:Style Load (" + name.toStdString() + ")");
    const std::string path = StylePath(name.toStdString());
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The window keeps the look it has.
        TLog::Sys("Err:Style not readable (" + path + ")");
        return false;
    }
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    applied = name;
    return true;
}

}  // namespace mivora::ui
