// The view's camera as numbers: directions, zoom to the limits, zoom steps, the wheel, the
// mouse rotation that waits for the zoom timer, panning and following the tool.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ui/view/camera.h"

namespace mivora {
namespace {

constexpr Osy kLimity{210, 190, -50};

void ExpectVec(const Vec3& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x, x, 1e-9);
    EXPECT_NEAR(v.y, y, 1e-9);
    EXPECT_NEAR(v.z, z, 1e-9);
}

TEST(ViewCamera, DirectionsSetTheAnglesAndLookAtThePivotFromTheRightSide)
{
    const struct {
        ViewDirection direction;
        double rotX, rotY;
        Vec3 forward, right, up;
    } cases[] = {
        // From above: X to the right, Y up the screen.
        {ViewDirection::Top, 180, 0, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        // From the operator's side (-Y): X to the right, Z up.
        {ViewDirection::Front, 270, 0, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        // From the left (-X): Y grows to the left, Z up.
        {ViewDirection::Left, 270, 90, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        ViewCamera camera;
        camera.SetDirection(ViewDirection::Front);  // a different start each time
        camera.SetDirection(c.direction);
        EXPECT_EQ(camera.RotX(), c.rotX);
        EXPECT_EQ(camera.RotY(), c.rotY);
        ExpectVec(camera.Forward(), c.forward.x, c.forward.y, c.forward.z);
        ExpectVec(camera.Right(), c.right.x, c.right.y, c.right.z);
        ExpectVec(camera.Up(), c.up.x, c.up.y, c.up.z);
        // The eye stands the distance back along the viewing direction.
        const Vec3 eye = camera.Eye();
        const Vec3 pivot = camera.Pivot();
        ExpectVec({eye.x - pivot.x, eye.y - pivot.y, eye.z - pivot.z}, -10 * c.forward.x, -10 * c.forward.y,
                  -10 * c.forward.z);
    }
}

TEST(ViewCamera, ZoomToLimitsCentresThePivotAndTakesTheDistanceFromThePressedDirection)
{
    const struct {
        ViewDirection direction;
        double base, camZ;
    } cases[] = {
        {ViewDirection::Top, 315, -290},    // d = max(210, 190)
        {ViewDirection::Left, 285, -260},   // d = max(190, -50): the Z limit is negative
        {ViewDirection::Front, 315, -290},  // d = max(210, -50)
    };
    for (const auto& c : cases) {
        ViewCamera camera;
        camera.SetDirection(c.direction);
        camera.ZoomIn(3);  // the symbols shrank; the zoom to the limits restores them
        camera.ZoomToLimits(kLimity);
        ExpectVec(camera.Pivot(), 105, 95, -25);
        EXPECT_DOUBLE_EQ(camera.BaseCamDist(), c.base);
        EXPECT_DOUBLE_EQ(camera.CamZ(), c.camZ);
        EXPECT_DOUBLE_EQ(camera.SymbolScale(), 1);
    }
}

TEST(ViewCamera, ZoomStepsAreCoarseFarAndFineNearAndScaleTheSymbols)
{
    const struct {
        double from;
        bool in;
        double to, scale;
    } cases[] = {
        {-20, true, -15.5, 0.99},  // z + 3 * 1.5
        {-9, true, -8.7, 0.99},    // z + 3 * 0.1 within 10 mm
        {-10, true, -9.7, 0.99},   // -10 is not beyond -10
        {-9, false, -12, 1.01},    // z - 3
        {-1.2, true, -1.2, 1},     // never through the pivot
    };
    for (const auto& c : cases) {
        ViewCamera camera;
        camera.SetCamZ(c.from);
        if (c.in)
            camera.ZoomIn(3);
        else
            camera.ZoomOut(3);
        EXPECT_NEAR(camera.CamZ(), c.to, 1e-12) << c.from;
        EXPECT_NEAR(camera.SymbolScale(), c.scale, 1e-12) << c.from;
    }
}

TEST(ViewCamera, WheelZoomsByItsDirectionAndWheelCheck)
{
    const struct {
        int delta;
        bool wheelCheck;
        bool zoomsIn;
    } cases[] = {
        {-120, true, true},  // toward the user zooms in by default
        {120, true, false},
        {120, false, true},  // WheelCheck off: away from the user zooms in
        {-120, false, false},
    };
    for (const auto& c : cases) {
        ViewCamera camera;
        camera.SetCamZ(-100);
        camera.Wheel(c.delta, c.wheelCheck, 2);
        EXPECT_DOUBLE_EQ(camera.CamZ(), c.zoomsIn ? -97 : -102) << c.delta << " " << c.wheelCheck;
    }
}

TEST(ViewCamera, MouseRotationWaitsForTheTimerAndOnlyTheLastMoveCounts)
{
    ViewCamera camera;
    camera.SetDirection(ViewDirection::Top);
    camera.MouseDown(100, 100);
    camera.RotateDrag(110, 105);  // 10 px right, 5 px down
    EXPECT_TRUE(camera.RotPending());
    EXPECT_EQ(camera.RotX(), 180);  // nothing turns before the tick
    EXPECT_FALSE(camera.TimerTick(3));
    EXPECT_FALSE(camera.RotPending());
    EXPECT_EQ(camera.RotX(), 175);
    EXPECT_EQ(camera.RotY(), 10);

    // Two moves before one tick: each starts from the rotation applied last.
    camera.RotateDrag(120, 110);
    camera.RotateDrag(130, 115);
    camera.TimerTick(3);
    EXPECT_EQ(camera.RotX(), 170);
    EXPECT_EQ(camera.RotY(), 20);
    EXPECT_EQ(camera.Direction(), ViewDirection::Top);  // the pressed button stays pressed
}

TEST(ViewCamera, HeldZoomButtonZoomsOnEveryTickUntilReleased)
{
    ViewCamera camera;
    camera.SetCamZ(-100);
    camera.ZoomPress(true);
    EXPECT_TRUE(camera.TimerWanted());
    EXPECT_TRUE(camera.TimerTick(2));
    EXPECT_TRUE(camera.TimerTick(2));
    EXPECT_DOUBLE_EQ(camera.CamZ(), -94);
    // A rotation applied meanwhile does not stop the held zoom.
    camera.RotateDrag(5, 0);
    EXPECT_TRUE(camera.TimerTick(2));
    camera.ZoomRelease();
    EXPECT_FALSE(camera.TimerTick(2));
    EXPECT_DOUBLE_EQ(camera.CamZ(), -91);

    camera.ZoomPress(false);
    camera.TimerTick(2);
    EXPECT_DOUBLE_EQ(camera.CamZ(), -93);
}

TEST(ViewCamera, PanKeepsThePointUnderTheCursor)
{
    ViewCamera camera;
    camera.SetDirection(ViewDirection::Top);
    camera.ZoomToLimits(kLimity);
    const double mm = 2 * 290 * std::tan(22.5 * std::numbers::pi / 180) / 1000;
    EXPECT_NEAR(camera.MmPerPixel(1000), mm, 1e-12);
    camera.MouseDown(500, 500);
    camera.PanDrag(600, 550, 1000);  // 100 px right, 50 px down
    // The scene follows the cursor: the pivot goes left and up (+Y from above).
    ExpectVec(camera.Pivot(), 105 - 100 * mm, 95 + 50 * mm, -25);
}

TEST(ViewCamera, FollowMovesThePivotToTheMarkerBeforeEachRender)
{
    ViewCamera camera;
    camera.ZoomToLimits(kLimity);
    camera.BeforeRender({1, 2, 3});
    ExpectVec(camera.Pivot(), 105, 95, -25);
    camera.SetFollow(true);
    camera.BeforeRender({1, 2, -3});
    ExpectVec(camera.Pivot(), 1, 2, -3);
}

TEST(ViewCamera, ZoomToProgramMovesOnlyThePivot)
{
    ViewCamera camera;
    camera.ZoomToLimits(kLimity);
    camera.ZoomToProgram({40, 30, -2});
    ExpectVec(camera.Pivot(), 40, 30, -2);
    EXPECT_DOUBLE_EQ(camera.CamZ(), -290);
}

}  // namespace
}  // namespace mivora
