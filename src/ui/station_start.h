#pragma once
// The start of the station's window: the windows created in their fixed order, each
// logged, and the program load that needs no dialog (a screenshot, a test).
#include <QString>
#include <memory>

namespace mivora::ui {

class TMain;

// Logs "Sys:Creating forms:", creates the main window and logs every window of the
// station in its order of creation ("Sys:Main created OK" ... "Sys:AutoDetect created OK").
std::unique_ptr<TMain> CreateStationWindows();

// Loads an NC program through the engine's loader and waits for it, then shows it as
// the load dialog's end would (file name, limit check). False when it did not load.
bool LoadProgramNow(TMain& main, const QString& file);

}  // namespace mivora::ui
