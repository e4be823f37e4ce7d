// Frames of a real sample program kept as artefacts (build/artifacts/*.png) to be looked
// at: from above, turned by the mouse, from the front, and while a cycle runs.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <fstream>
#include <sstream>

#include "core/machine_state.h"
#include "machine/machine_supervisor.h"
#include "nc/gcode_line.h"
#include "nc/program_store.h"
#include "ui/station_dialogs.h"
#include "view_test_support.h"

namespace mivora::test {
namespace {

// Reads a sample by its path in the source tree, so the working directory does not matter. Binary
// mode keeps the line ends as stored; a file that cannot be opened gives an empty string.
std::string ReadSample(const std::string& name)
{
    std::ifstream in(std::string(MIVORA_SOURCE_DIR) + "/data/samples/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sends press, one move and release straight to the widget, each handled before the next is sent.
// The move names no button of its own but reports the held one; the release reports none held.
void Drag(QWidget& view, Qt::MouseButton button, QPoint from, QPoint to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, view.mapToGlobal(from), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    QMouseEvent move(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, view.mapToGlobal(to), button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &release);
}

bool HasPixel(const QImage& image, const std::function<bool(QColor)>& test)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

// Red and green are limited too, so white or grey, which also have a high blue value, do not
// count.
bool IsBlue(QColor c)
{
    return c.blue() > 120 && c.red() < 60 && c.green() < 60;
}

TEST(ViewLook, SampleProgramFromEverySide)
{
    if (!ui::ToolpathView::OpenGlAvailable())
        GTEST_SKIP() << "no OpenGL 3.3 here: run under Xvfb";
    StationDefaults();
    RGlob.RefBodGlob = {40, 50, -20};
    ASSERT_TRUE(LoadProgramText(ReadSample("obrys.nc")));
    // Created without a parent, so the unique_ptr is the sole owner.
    std::unique_ptr<ui::ToolpathView> view(qobject_cast<ui::ToolpathView*>(ui::CreateToolpathView(nullptr)));
    view->ApplyViewCfg();
    view->resize(1280, 800);
    view->show();
    // Frames are taken only once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->SetDirection(ViewDirection::Top);
    view->ZoomToLimits();
    view->SetMarker({150, 120, -5});

    const QImage top = Render(*view, "view_sample_top");
    EXPECT_TRUE(HasPixel(top, IsRed));   // T1
    EXPECT_TRUE(HasPixel(top, IsBlue));  // T5

    // The tool standing on the work origin: the marker there, the WCS symbol beside it with
    // its caption uncovered.
    view->SetMarker(RGlob.RefBodGlob);
    const QImage atOrigin = Render(*view, "view_marker_at_origin");
    // Turns a machine position into a point in the frame, where Y grows downwards: the offset (30,
    // -30) used below lies to the upper right.
    const QPointF origin = view->ScreenPoint(RGlob.RefBodGlob);
    EXPECT_TRUE(IsCyan(atOrigin.pixelColor(origin.toPoint())));
    EXPECT_TRUE(AnyPixelNear(atOrigin, origin + QPointF(30, -30), 12, [](QColor c) { return c == Qt::white; }));
    // The same spot that shows the white caption must hold no marker colour, or the marker would
    // be covering it.
    EXPECT_FALSE(AnyPixelNear(atOrigin, origin + QPointF(30, -30), 12, IsCyan));
    // Takes the marker off the origin again for the later frames.
    view->SetMarker({150, 120, -5});

    // Turned by the mouse: applied at the next zoom timer tick.
    Drag(*view, Qt::LeftButton, {640, 400}, {610, 340});
    // The drag only leaves a turn pending, so the angles are read after the event loop has let the
    // timer apply it.
    QTRY_VERIFY(!view->Camera().RotPending());
    EXPECT_EQ(view->Camera().RotX(), 240);
    EXPECT_EQ(view->Camera().RotY(), -30);
    view->ZoomToProgram();
    Render(*view, "view_sample_turned");

    view->SetDirection(ViewDirection::Front);
    view->ZoomToLimits();
    Render(*view, "view_sample_front");

    view->SetDirection(ViewDirection::Top);
    view->ZoomToLimits();
    // A reference into the loaded program: no other program may be loaded while it is in use.
    const TGcodeData& data = LoadedProgram()->GcodeData;
    const int64_t middle = static_cast<int64_t>(data.size() / 2);
    // The lease makes the view see a running cycle, so it has to be held when Poll is called.
    MachineLease cycle = Supervisor().Acquire(MachineJob::Cycle);
    // The listing is the previous, current and next record; the view finds the cycle's place in
    // the program from it.
    GcodeListout.Store({ListoutLine(data, middle - 1), ListoutLine(data, middle), ListoutLine(data, middle + 1)});
    view->Poll();
    Render(*view, "view_sample_running");
    cycle.Release();

    // A light scheme from the settings.
    RGlob.OutLimColor = 0xE8E8E8;
    RGlob.BackColor = 0xFFFFFF;
    RGlob.Lim3DColor = 0x606060;
    RGlob.MinMaxColor = 0x0000A0;
    // The new colours are handed to the view here, before the frame is drawn.
    view->ApplyViewCfg();
    const QImage light = Render(*view, "view_sample_light");
    // The corner pixel lies outside the work space, so it shows OutLimColor.
    EXPECT_EQ(light.pixelColor(2, 2), QColor(0xE8, 0xE8, 0xE8));
    EXPECT_TRUE(HasPixel(light, IsRed));
}

}  // namespace
}  // namespace mivora::test
