#include "gui_test_util.h"

#include <QDir>

namespace mivora::test {

void SaveScreenshot(QWidget* widget, const QString& name)
{
    const QString dir = QString(MIVORA_BIN_DIR) + "/../artifacts";
    QDir().mkpath(dir);
    widget->grab().save(dir + "/" + name + ".png");
}

QPushButton* FindButton(QWidget* parent, const QString& caption)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

}  // namespace mivora::test
