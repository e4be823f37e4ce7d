// Frames of the 3D view rendered with OpenGL and read back: each tool's colour where its
// path lies, nothing of a hidden tool, the extents box by DrawMinMax, the marker where
// TViewPos put it, and the machined part shaded while a cycle runs.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <thread>

#include "core/machine_state.h"
#include "machine/machine_supervisor.h"
#include "nc/gcode_line.h"
#include "nc/program_store.h"
#include "ui/station_dialogs.h"
#include "ui/view/view_pos.h"
#include "view_test_support.h"

namespace mivora::test {
namespace {

// Tool 1 cuts along Y 40, tool 2 along Y 140; tool 2's first rapid crosses diagonally.
constexpr const char* kTwoTools = R"(%
G90 G17
T1
M6
G0 X30 Y40 Z5
G1 Z-1 F300
G1 X180
G0 Z5
T2
M6
G0 X30 Y140 Z5
G1 Z-1
G1 X180
G0 Z5
M30
)";

class ViewRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ui::ToolpathView::OpenGlAvailable())
            GTEST_SKIP() << "no OpenGL 3.3 here: run under Xvfb";
        StationDefaults();
        ASSERT_TRUE(LoadProgramText(kTwoTools));
        view_ = std::unique_ptr<ui::ToolpathView>(qobject_cast<ui::ToolpathView*>(ui::CreateToolpathView(nullptr)));
        ASSERT_NE(view_, nullptr);
        ShowView(*view_);
        // Until the settings are applied the view is dim grey.
        EXPECT_EQ(Render(*view_).pixelColor(2, 2), QColor(0x69, 0x69, 0x69));
        view_->ApplyViewCfg();
        view_->SetDirection(ViewDirection::Top);
        view_->ZoomToLimits();
    }

    void TearDown() override { cycle_.Release(); }
    // A cycle that holds the machine, as far as the view can tell.
    void CycleHolds() { cycle_ = Supervisor().Acquire(MachineJob::Cycle); }
    MachineLease cycle_;

    QPointF At(float x, float y, float z) const { return view_->ScreenPoint({x, y, z}); }

    std::unique_ptr<ui::ToolpathView> view_;
};

TEST_F(ViewRender, EachToolShowsInItsColourAndAHiddenToolNotAtAll)
{
    const QImage both = Render(*view_, "view_two_tools_top");
    EXPECT_TRUE(AnyPixelNear(both, At(105, 40, -1), 2, IsRed));
    EXPECT_TRUE(AnyPixelNear(both, At(105, 140, -1), 2, IsYellow));
    EXPECT_TRUE(AnyPixelNear(both, At(105, 90, 5), 2, IsYellow));  // tool 2's rapid
    EXPECT_FALSE(AnyPixelNear(both, At(105, 40, -1), 2, IsYellow));
    // Outside the work space the background, inside it the floor.
    EXPECT_EQ(both.pixelColor(2, 2), QColor(0x37, 0x4A, 0x4A));
    EXPECT_EQ(both.pixelColor(At(105, 20, -50).toPoint()), QColor(0, 0, 0));

    RGlob.TabLayer[2].Show = false;
    const QImage hidden = Render(*view_, "view_tool2_hidden");
    EXPECT_TRUE(AnyPixelNear(hidden, At(105, 40, -1), 2, IsRed));
    EXPECT_FALSE(AnyPixelNear(hidden, At(105, 140, -1), 3, IsYellow));
    EXPECT_FALSE(AnyPixelNear(hidden, At(105, 90, 5), 3, IsYellow));

    RGlob.DrawRapidFeed = false;
    RGlob.TabLayer[2].Show = true;
    const QImage noRapids = Render(*view_);
    EXPECT_TRUE(AnyPixelNear(noRapids, At(105, 140, -1), 2, IsYellow));
    EXPECT_FALSE(AnyPixelNear(noRapids, At(105, 90, 5), 3, IsYellow));
}

TEST_F(ViewRender, ANewProgramReplacesTheOldOneAtTheNextFrame)
{
    EXPECT_TRUE(AnyPixelNear(Render(*view_), At(105, 40, -1), 2, IsRed));
    // The GPU holds each vertex once.
    size_t vertexBytes = 0;
    for (const int t : {1, 2})
        for (const TLineList& list : LoadedProgram()->Toolpath.ToolSegmentTable[t].Lines)
            vertexBytes += static_cast<size_t>(list.PtCnt) * 3 * sizeof(float);
    const size_t twoTools = view_->ToolpathGpuBytes();
    EXPECT_EQ(twoTools, vertexBytes);
    ASSERT_TRUE(LoadProgramText("T2\nG0 X20 Y100 Z5\nG1 Z-2 F100\nG1 X120\nM30\n"));
    const QImage next = Render(*view_);
    EXPECT_FALSE(AnyPixelNear(next, At(105, 40, -1), 3, IsRed));
    EXPECT_TRUE(AnyPixelNear(next, At(70, 100, -2), 2, IsYellow));
    EXPECT_LT(view_->ToolpathGpuBytes(), twoTools);
}

TEST_F(ViewRender, ExtentsBoxOnlyWithDrawMinMax)
{
    RGlob.MinMaxColor = 0xFF00FF;  // magenta, to be told from the floor
    view_->ApplyViewCfg();
    const QPointF leftEdge = At(30, 90, 5);
    EXPECT_TRUE(AnyPixelNear(Render(*view_, "view_extents_box"), leftEdge, 3, IsMagenta));
    RGlob.DrawMinMax = false;
    EXPECT_FALSE(AnyPixelNear(Render(*view_), leftEdge, 3, IsMagenta));
}

TEST_F(ViewRender, MarkerAndPositionLinesFollowTViewPos)
{
    ui::TViewPos viewPos;
    viewPos.SetView(view_.get());
    QLabel mx, my, mz, wx, wy, wz, jx, jy, jz, sensor;
    viewPos.SetMcsLabels({&mx, &my, &mz});
    viewPos.SetWcsLabels({&wx, &wy, &wz});
    viewPos.SetJogLabels({&jx, &jy, &jz}, [] { return false; });
    viewPos.SetSensorLabel(&sensor);
    RGlob.RefBodGlob = {10, 0, 0};
    RGlob.TmpRefBod = {2, 0, 0};

    // From a machine thread: drawn on the window thread.
    std::thread([&] { ui::TViewPos::Instance()->Draw({12.3456f, 150, -10}); }).join();
    EXPECT_EQ(mx.text(), "");
    QTRY_COMPARE(mx.text(), QString("X  12.346"));
    EXPECT_EQ(wx.text(), "X   2.346");
    EXPECT_EQ(wy.text(), "Y 150.000");
    EXPECT_EQ(mz.text(), "Z -10.000");
    EXPECT_EQ(jx.text(), "");  // no jog dialog open
    EXPECT_EQ(view_->Marker(), (Osy{12.3456f, 150, -10}));

    const QImage frame = Render(*view_, "view_marker");
    EXPECT_TRUE(IsCyan(frame.pixelColor(At(12.3456f, 150, -10).toPoint())));

    Supervisor().ShowLiveOn(2);
    viewPos.Draw({12.3456f, 150, -10});
    EXPECT_EQ(jx.text(), "  10.346");  // relative to the origin being set
    Supervisor().ShowLiveOn(26);
    viewPos.Draw({0, 0, -4.5f});
    EXPECT_EQ(sensor.text(), "  -4.500");
    Supervisor().ShowLiveOn(0);
}

// The listing the cycle shows while it processes record `index`.
RListout ListingAt(const TGcodeData& data, int64_t index)
{
    return {ListoutLine(data, index - 1), ListoutLine(data, index), ListoutLine(data, index + 1)};
}

int64_t IndexOf(const TGcodeData& data, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < data.size(); ++i)
        if (GcodeLineToText(data, i, -1).find(text) != std::string::npos)
            return static_cast<int64_t>(i);
    return -1;
}

bool IsDimRed(QColor c)
{
    return c.red() > 25 && c.red() < 100 && c.green() < 20 && c.blue() < 20;
}

TEST_F(ViewRender, MachinedPartIsShadedWhileTheCycleRuns)
{
    const TGcodeData& data = LoadedProgram()->GcodeData;
    // Tool 2 is plunging: tool 1's work is done.
    const int64_t plunge2 = IndexOf(data, "G1 Z-1", size_t(IndexOf(data, "T2")));
    ASSERT_GT(plunge2, 0);
    CycleHolds();
    GcodeListout.Store(ListingAt(data, plunge2));
    view_->Poll();
    const QImage running = Render(*view_, "view_machined");
    EXPECT_FALSE(AnyPixelNear(running, At(105, 40, -1), 2, IsRed));
    EXPECT_TRUE(AnyPixelNear(running, At(105, 40, -1), 2, IsDimRed));
    EXPECT_TRUE(AnyPixelNear(running, At(105, 140, -1), 2, IsYellow));

    cycle_.Release();
    view_->Poll();
    EXPECT_TRUE(AnyPixelNear(Render(*view_), At(105, 40, -1), 2, IsRed));
}

}  // namespace
}  // namespace mivora::test

namespace mivora::test {
namespace {

// Tool 1 zigzags 40000 times across Y 20..100; tool 2 30000 times across Y 110..170.
std::string LargeProgram()
{
    std::string text = "T1\nG0 X20 Y20 Z5\nG1 Z-1 F500\n";
    auto zigzag = [&text](int lines, double y0, double y1) {
        for (int i = 0; i < lines; ++i)
            text +=
                "G1 X" + std::to_string(i % 2 ? 20 : 180) + " Y" + std::to_string(y0 + (y1 - y0) * i / lines) + "\n";
    };
    zigzag(40000, 20, 100);
    text += "G0 Z5\nT2\nG0 X20 Y110 Z5\nG1 Z-1\n";
    zigzag(30000, 110, 170);
    return text + "G0 Z5\nM30\n";
}

TEST_F(ViewRender, LargeProgramTurnsAsAPreviewAndRestsInFull)
{
    ASSERT_TRUE(LoadProgramText(LargeProgram()));
    Render(*view_);
    EXPECT_EQ(view_->PreviewStep(), 2);  // 70000 lines and a few rapids: every second one

    // Half of tool 1 machined, the view turning.
    const TGcodeData& data = LoadedProgram()->GcodeData;
    CycleHolds();
    GcodeListout.Store(ListingAt(data, 20003));
    view_->Poll();
    view_->SetMarker({100, 60, -1});
    EXPECT_TRUE(view_->Moving());
    const QImage preview = Render(*view_, "view_large_preview");
    EXPECT_TRUE(AnyPixelNear(preview, At(100, 40, -1), 3, IsDimRed));
    EXPECT_TRUE(AnyPixelNear(preview, At(100, 80, -1), 3, IsRed));
    EXPECT_TRUE(AnyPixelNear(preview, At(100, 140, -1), 3, IsYellow));

    QTRY_VERIFY(!view_->Moving());
    const QImage full = Render(*view_, "view_large_full");
    EXPECT_TRUE(AnyPixelNear(full, At(100, 40, -1), 3, IsDimRed));
    EXPECT_TRUE(AnyPixelNear(full, At(100, 80, -1), 3, IsRed));
}

// A frame of many lines is drawn over many steps, each stopping after a group of lines that
// may end inside one draw call: the picture is the one a single step draws.
TEST_F(ViewRender, AFrameDrawnInManyStepsIsTheFrameDrawnAtOnce)
{
    ASSERT_TRUE(LoadProgramText(LargeProgram()));
    view_->SetDrawSlice(1e6);
    Render(*view_);
    view_->SetDirection(ViewDirection::Front);
    const QImage atOnce = Render(*view_);
    view_->SetDirection(ViewDirection::Top);
    Render(*view_);

    view_->SetDrawSlice(0);
    view_->SetDirection(ViewDirection::Front);
    int steps = 1;
    for (view_->Grab(); !view_->FrameComplete(); view_->Grab())
        ++steps;
    EXPECT_GT(steps, 20);
    EXPECT_EQ(view_->Grab(), atOnce);
}

// A program copied to the GPU over many paints: until the copy is complete the frames show
// the previous program, never a half-copied one.
TEST_F(ViewRender, ThePreviousProgramStaysUntilTheNewOneIsCompletelyUploaded)
{
    EXPECT_TRUE(AnyPixelNear(Render(*view_), At(105, 40, -1), 2, IsRed));
    const NcProgram* previous = LoadedProgram().get();
    view_->SetUploadSlice(64 * 1024);
    ASSERT_TRUE(LoadProgramText(LargeProgram()));
    for (int paint = 0; paint < 5; ++paint) {
        const QImage during = view_->Grab();
        ASSERT_FALSE(view_->FrameComplete());
        EXPECT_TRUE(view_->Shows(previous));
        EXPECT_TRUE(AnyPixelNear(during, At(105, 40, -1), 2, IsRed));
        EXPECT_FALSE(AnyPixelNear(during, At(105, 60, -1), 3, IsRed));
    }
    const QImage after = Render(*view_, "view_upload_complete");
    EXPECT_TRUE(view_->Shows(LoadedProgram().get()));
    EXPECT_TRUE(AnyPixelNear(after, At(105, 60, -1), 3, IsRed));
}

}  // namespace
}  // namespace mivora::test
