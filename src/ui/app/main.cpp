// The station's window: `mivora [--program-dir DIR] [--program FILE] [--screenshot FILE]`.
// With --program the station loads that NC program once it has started. With --screenshot
// it renders the main window into a PNG and quits, so the window can be seen on a machine
// without a screen.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "core/program_dir.h"
#include "core/program_start.h"
#include "core/stop_signals.h"
#include "core/version.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
#include "ui/main_window.h"
#include "ui/screenshot_run.h"
#include "ui/station_start.h"

using namespace mivora;

namespace {

void AddStationOptions(QCommandLineParser& args)
{
    args.setApplicationDescription(QString::fromStdString(VersionLine()));
    args.addHelpOption();
    args.addOption({{"v", "version"}, "Displays version information."});
    args.addOption({"program-dir",
                    "Program folder (default.cfg, Gcode.gcfg, Logs, Styles). Default: $MIVORA_HOME, else the "
                    "executable's folder when it holds default.cfg, else $XDG_DATA_HOME/mivora.",
                    "DIR"});
    args.addOption({"screenshot",
                    "Start, render the main window into FILE (PNG) and quit (1 when the program was refused).",
                    "FILE"});
    args.addOption({"program", "Load this NC program once the station has started.", "FILE"});
}

// --help and --version answer without a window, so they need no display.
bool Given(int argc, char** argv, std::initializer_list<const char*> options)
{
    for (int i = 1; i < argc; ++i)
        for (const char* option : options)
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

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

}  // namespace

int main(int argc, char** argv)
{
    if (Given(argc, argv, {"-v", "--version"})) {
        std::printf("%s\n", VersionLine().c_str());
        return 0;
    }
    if (Given(argc, argv, {"-h", "--help", "-?", "--help-all"})) {
        QCoreApplication info(argc, argv);
        QCommandLineParser args;
        AddStationOptions(args);
        args.process(info);  // prints the help and exits
        return 0;
    }
    // Before any thread starts: ending signals become the operator's stop.
    InstallStopSignals(SendStopNow);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QCommandLineParser args;
    AddStationOptions(args);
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
        ui::ScheduleScreenshot(*main, args.value("screenshot"), program, [](int code) { QApplication::exit(code); });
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
