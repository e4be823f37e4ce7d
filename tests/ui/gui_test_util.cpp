/*
 * Finds buttons and feeds input to windows rather than widgets, so that Qt applies its modal
 * blocking and focus rules.
 */
#include "gui_test_util.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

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
        // The whole text must match, including any mnemonic ampersand; the first match wins.
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

void OperatorClick(QWidget* widget)
{
    QWidget* top = widget->window();
    // The event goes to the top-level window, so the widget's centre is converted to that window's
    // coordinates.
    const QPoint at = widget->mapTo(top, widget->rect().center());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

void OperatorKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow* focus = QGuiApplication::focusWindow();
    // Without a focused window the key is dropped silently.
    if (focus)
        QTest::keyClick(focus, key, modifiers);
}

}  // namespace mivora::test
