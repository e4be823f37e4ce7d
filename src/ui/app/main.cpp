// The station's window: `mivora [--program-dir DIR] [--screenshot FILE [--program FILE]]`.
// With --screenshot the station starts, optionally loads a program, renders the main
// window into a PNG and quits, so the window can be seen on a machine without a screen.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <memory>

#include "core/program_dir.h"
#include "core/program_start.h"
#include "ui/main_window.h"
#include "ui/station_start.h"

using namespace mivora;

namespace {

// Waits for the end of the start-up, then loads, renders and quits.
void ScheduleScreenshot(ui::TMain& main, const QString& file, const QString& program)
{
    auto* poll = new QTimer(&main);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, &main, [&main, poll, waited, file, program] {
        // A question or message of the start-up nobody answers must not hold the picture forever.
        constexpr qint64 kLongestStartMs = 15000;
        if (!main.InitDone() && waited->elapsed() < kLongestStartMs)
            return;
        if (!main.InitDone())
            std::fprintf(stderr, "start-up still waits for an answer; rendering the window as it is\n");
        poll->stop();
        int code = 0;
        if (!program.isEmpty() && !ui::LoadProgramNow(main, program)) {
            std::fprintf(stderr, "%s: program not loaded\n", qPrintable(program));
            code = 1;
        }
        // Let the layout and the view settle before the picture is taken.
        QTimer::singleShot(300, &main, [&main, file, code] {
            const bool saved = main.grab().save(file, "PNG");
            if (!saved)
                std::fprintf(stderr, "%s: cannot write\n", qPrintable(file));
            QApplication::exit(saved ? code : 1);
        });
    });
    poll->start(50);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({"program-dir",
                    "Program folder (default.cfg, Gcode.gcfg, Logs, Styles). Default: $MIVORA_HOME, else the "
                    "executable's folder when it holds default.cfg, else $XDG_DATA_HOME/mivora.",
                    "DIR"});
    args.addOption({"screenshot", "Start, render the main window into FILE (PNG) and quit.", "FILE"});
    args.addOption({"program", "With --screenshot: load this NC program first.", "FILE"});
    args.process(app);
    // The menu entry and its icon (mivora.desktop, "mivora" of the icon theme).
    QGuiApplication::setDesktopFileName("mivora");
    QApplication::setWindowIcon(QIcon::fromTheme("mivora"));
    // Qt's own texts (file dialog, standard buttons) in Czech like the station's; after the
    // command line, whose help text the manual page is made from.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Czech, QLocale::CzechRepublic), "qtbase", "_",
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    StartProgram(FindProgramDir(args.value("program-dir").toStdString()));
    std::unique_ptr<ui::TMain> main = ui::CreateStationWindows();
    main->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    main->showMaximized();
    if (args.isSet("screenshot"))
        ScheduleScreenshot(*main, args.value("screenshot"), args.value("program"));
    const int code = app.exec();
    // A screenshot run ends without the operator closing the window.
    if (main->isVisible())
        main->close();
    return code;
}
