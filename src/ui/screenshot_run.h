#pragma once
// `mivora --screenshot`: the station starts, loads a program if asked, and its window is
// rendered into a PNG, with whatever dialog stands over it, so the screen can be seen on a
// machine without a display.
#include <QString>
#include <functional>

class QPixmap;

namespace mivora::ui {

class TMain;

// The main window as the operator sees it: every visible dialog drawn over it in its place.
QPixmap RenderScreen(TMain& main);

// Waits for the end of the start-up, loads `program` (when given), saves the picture into
// `file` and calls `finish` with the exit code: 0, or 1 when the program was refused (the
// refusal's message is in the picture and is then closed) or the picture was not written.
void ScheduleScreenshot(TMain& main, const QString& file, const QString& program, std::function<void(int)> finish);

}  // namespace mivora::ui
