#include "ui/screenshot_run.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "ui/main_window.h"
#include "ui/station_start.h"

namespace mivora::ui {

namespace {

// A question or message of the start-up nobody answers must not hold the picture forever.
constexpr qint64 kLongestStartMs = 15000;
// The layout and the view settle before the picture is taken.
constexpr int kSettleMs = 300;

bool Save(const QPixmap& picture, const QString& file)
{
    if (picture.save(file, "PNG"))
        return true;
    std::fprintf(stderr, "%s: cannot write\n", qPrintable(file));
    return false;
}

// Loads the program. A refusal's message waits for an answer nobody gives here: it is drawn
// into `picture` as it stands over the window, then closed.
bool LoadShowingRefusal(TMain& main, const QString& program, QPixmap& picture)
{
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &main, [&main, &picture] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        picture = RenderScreen(main);
        dialog->done(QDialog::Rejected);  // an error message has no Cancel to answer with
    });
    watch.start(50);
    const bool loaded = LoadProgramNow(main, program);
    if (!loaded)
        std::fprintf(stderr, "%s: program not loaded\n", qPrintable(program));
    return loaded;
}

}  // namespace

QPixmap RenderScreen(TMain& main)
{
    QPixmap picture = main.grab();
    QPainter painter(&picture);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == &main || !window->isVisible() || !qobject_cast<QDialog*>(window))
            continue;
        painter.drawPixmap(main.mapFromGlobal(window->mapToGlobal(QPoint(0, 0))), window->grab());
    }
    return picture;
}

void ScheduleScreenshot(TMain& main, const QString& file, const QString& program, std::function<void(int)> finish)
{
    auto* poll = new QTimer(&main);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, &main, [&main, poll, waited, file, program, finish] {
        if (!main.InitDone() && waited->elapsed() < kLongestStartMs)
            return;
        if (!main.InitDone())
            std::fprintf(stderr, "start-up still waits for an answer; rendering the window as it is\n");
        poll->stop();
        poll->deleteLater();
        QPixmap refusal;
        if (!program.isEmpty() && !LoadShowingRefusal(main, program, refusal)) {
            // The picture of the refusal, or of the window when no message came.
            Save(refusal.isNull() ? RenderScreen(main) : refusal, file);
            finish(1);
            return;
        }
        QTimer::singleShot(kSettleMs, &main, [&main, file, finish] { finish(Save(RenderScreen(main), file) ? 0 : 1); });
    });
    poll->start(50);
}

}  // namespace mivora::ui
