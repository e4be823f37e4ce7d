#pragma once
// Shared by the tests of the 3D view: a freshly configured station, a program loaded the
// way the load dialog does it, a frame rendered and read back, and colour probes.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <functional>
#include <string>

#include "ui/view/toolpath_view.h"

namespace mivora::test {

// Defaults of a new station (work space 210 x 190 x 50, layers shown, tool 1 red, 2 yellow).
void StationDefaults();
// Loads `text` as an NC file through the loader; true when the load succeeded.
bool LoadProgramText(const std::string& text);
// The view shown at 800 x 600 in a top-level window.
void ShowView(ui::ToolpathView& view);
// Renders the current frame to its end; saved as build/artifacts/<name>.png when a name is
// given.
QImage Render(ui::ToolpathView& view, const std::string& name = {});

// True when a pixel within `radius` of `at` passes `test`.
bool AnyPixelNear(const QImage& image, QPointF at, int radius, const std::function<bool(QColor)>& test);
bool IsRed(QColor c);
bool IsYellow(QColor c);
bool IsMagenta(QColor c);
bool IsCyan(QColor c);

}  // namespace mivora::test
