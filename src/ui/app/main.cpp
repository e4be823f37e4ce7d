// The station's window: `mivora [--program-dir DIR] [--program FILE] [--screenshot FILE]`.
// With --program the station loads that NC program once it has started. With --screenshot
// it renders the main window into a PNG and quits, so the window can be seen on a machine
// without a screen.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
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
#include "core/stop_signals.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
#include "ui/main_window.h"
#include "ui/station_start.h"

using namespace mivora;

namespace {

// Loads the program given on the command line once the start-up has ended.
void ScheduleProgramLoad(ui::TMain& main, const QString& program)
{
    auto* poll = new QTimer(&main);
    QObject::connect(poll, &QTimer::timeout, &main, [&main, poll, program] {
        if (!main.InitDone())
            return;
        poll->stop();
        if (!ui::LoadProgramNow(main, program))
            std::fprintf(stderr, "%s: program not loaded\n", qPrintable(program));
    });
    poll->start(50);
}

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
    // Before any thread starts: ending signals become the operator's stop.
    InstallStopSignals(SendStopNow);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({"program-dir",
                    "Program folder (default.cfg, Gcode.gcfg, Logs, Styles). Default: $MIVORA_HOME, else the "
                    "executable's folder when it holds default.cfg, else $XDG_DATA_HOME/mivora.",
                    "DIR"});
    args.addOption({"screenshot", "Start, render the main window into FILE (PNG) and quit.", "FILE"});
    args.addOption({"program", "Load this NC program once the station has started.", "FILE"});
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
    // The journal of a run names its program wherever the station was started from.
    const QString program = args.isSet("program") ? QFileInfo(args.value("program")).absoluteFilePath() : QString();
    if (args.isSet("screenshot"))
        ScheduleScreenshot(*main, args.value("screenshot"), program);
    else if (!program.isEmpty())
        ScheduleProgramLoad(*main, program);
    const int code = app.exec();
    // A screenshot run ends without the operator closing the window.
    if (main->isVisible())
        main->close();
    // The last run's thread may still be handing its end to the window: once the window is
    // gone its calls return at once, and the thread is joined.
    main.reset();
    WaitCycleEnd();
    if (const int signo = StopSignalReceived())
        return 128 + signo;  // stopped, whatever the window had reached
    return code;
}
