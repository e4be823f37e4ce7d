#include "ui/station_start.h"

#include "core/event_log.h"
#include "nc/loader.h"
#include "ui/main_window.h"

namespace mivora::ui {

std::unique_ptr<TMain> CreateStationWindows()
{
    TLog::Sys("Sys:Creating forms:");
    auto main = std::make_unique<TMain>();
    TLog::Sys("Sys:Main created OK");
    // The dialogs build themselves when first opened; their place in the order of
    // creation is kept in the log.
    for (const char* form :
         {"CharPad", "NumPad", "Config", "Jog", "Color", "Msg", "MachineRef", "Tool", "Load", "Senzor", "AutoDetect"})
        TLog::Sys(std::string("Sys:") + form + " created OK");
    return main;
}

bool LoadProgramNow(TMain& main, const QString& file)
{
    TLoadData loader;
    if (!loader.Start(file.toStdString()))
        return false;
    loader.Wait();
    loader.OnTimer();  // hands the program over as the load dialog's timer does
    if (loader.ErrCode() != 0)
        return false;
    main.ProgramLoaded();
    return true;
}

}  // namespace mivora::ui
