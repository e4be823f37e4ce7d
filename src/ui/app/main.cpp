// The station's window: `mivora [--program-dir DIR] [--screenshot FILE [--program FILE]]`.
// With --screenshot the station starts, optionally loads a program, renders the main
// window into a PNG and quits, so the window can be seen on a machine without a screen.
#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QStyleFactory>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "core/program_dir.h"
#include "core/program_start.h"
#include "core/version.h"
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
    args.addOption({"program-dir", "Program folder (default.cfg, Gcode.gcfg, Logs, Styles).", "DIR"});
    args.addOption({"screenshot",
                    "Start, render the main window into FILE (PNG) and quit (1 when the program was refused).",
                    "FILE"});
    args.addOption({"program", "With --screenshot: load this NC program first.", "FILE"});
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
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QCommandLineParser args;
    AddStationOptions(args);
    args.process(app);

    StartProgram(ResolveProgramDir(args.value("program-dir").toStdString()));
    std::unique_ptr<ui::TMain> main = ui::CreateStationWindows();
    main->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    main->showMaximized();
    if (args.isSet("screenshot"))
        ui::ScheduleScreenshot(*main, args.value("screenshot"), args.value("program"),
                               [](int code) { QApplication::exit(code); });
    const int code = app.exec();
    // A screenshot run ends without the operator closing the window.
    if (main->isVisible())
        main->close();
    return code;
}
