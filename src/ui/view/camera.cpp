/*
 * Keeps an orbiting camera as a pivot, two applied angles and a negative distance camZ_, from
 * which the eye and the screen axes are computed anew on each call. Zooming and panning act at
 * once, while a rotating drag only leaves wanted angles that the next TimerTick applies. A held
 * zoom button repeats its step on each tick.
 */
#include "ui/view/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mivora {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Finer zoom steps within this distance of the pivot.
constexpr double kNearCamZ = -10.0;
// Zooming in never takes the camera through the pivot, where the view would turn over.
constexpr double kClosestCamZ = -1.0;

Vec3 RotateX(const Vec3& v, double degrees)
{
    const double c = std::cos(degrees * kDegree);
    const double s = std::sin(degrees * kDegree);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

Vec3 RotateY(const Vec3& v, double degrees)
{
    const double c = std::cos(degrees * kDegree);
    const double s = std::sin(degrees * kDegree);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

}  // namespace

void ViewCamera::SetDirection(ViewDirection direction)
{
    direction_ = direction;
    viewRotX_ = 0;
    viewRotY_ = 0;
    ApplyRotation();
    switch (direction) {
        case ViewDirection::Top:
            // Turning by 180 about X maps +Z to -Z and -Y to +Y: the view looks down with +Y up.
            viewRotX_ = 180;
            break;
        case ViewDirection::Front:
            viewRotX_ = 270;
            break;
        case ViewDirection::Left:
            viewRotX_ = 270;
            viewRotY_ = 90;
            break;
    }
    ApplyRotation();
}

void ViewCamera::ZoomToLimits(const Osy& limity)
{
    // Must come before camZ_, which uses pivot_.z. For Top and limits 600, 400, 300 the pivot's z
    // is 150, d is 600 and camZ_ becomes -1050.
    pivot_ = {limity.x / 2.0, limity.y / 2.0, limity.z / 2.0};
    double d = 0;
    switch (direction_) {
        case ViewDirection::Top:
            d = std::max(limity.x, limity.y);
            break;
        case ViewDirection::Left:
            d = std::max(limity.y, limity.z);
            break;
        case ViewDirection::Front:
            d = std::max(limity.x, limity.z);
            break;
    }
    baseCamDist_ = 1.5 * d;
    camZ_ = -(pivot_.z + 1.5 * d);
    symbolScale_ = 1;
}

void ViewCamera::ZoomIn(double ratio)
{
    const double z = camZ_ + (camZ_ < kNearCamZ ? ratio * 1.5 : ratio * 0.1);
    // A step too far is dropped whole, symbol scale included: from -1.1 a ratio of 2 would give
    // -0.9, so nothing changes.
    if (z > kClosestCamZ)
        return;
    camZ_ = z;
    ScaleSymbols(0.99);
}

void ViewCamera::ZoomOut(double ratio)
{
    camZ_ -= ratio;
    ScaleSymbols(1.01);
}

void ViewCamera::ZoomPress(bool in)
{
    zoomHeld_ = true;
    zoomDirIn_ = in;
}

void ViewCamera::MouseDown(double x, double y)
{
    lastX_ = x;
    lastY_ = y;
}

void ViewCamera::RotateDrag(double x, double y)
{
    // Makes TimerWanted true until a tick has applied the angles.
    rotPending_ = true;
    viewRotX_ = appliedX_ - (y - lastY_);
    viewRotY_ = appliedY_ + (x - lastX_);
    lastX_ = x;
    lastY_ = y;
}

void ViewCamera::PanDrag(double x, double y, int heightPx)
{
    const double mm = MmPerPixel(heightPx);
    const double dx = (x - lastX_) * mm;
    const double dy = (y - lastY_) * mm;
    // These axes follow the applied rotation, not one still waiting for a tick.
    const Vec3 right = Right();
    const Vec3 up = Up();
    // Dragging right moves the scene right, so the pivot goes left; screen Y grows downward.
    pivot_.x += -right.x * dx + up.x * dy;
    pivot_.y += -right.y * dx + up.y * dy;
    pivot_.z += -right.z * dx + up.z * dy;
    lastX_ = x;
    lastY_ = y;
}

void ViewCamera::Wheel(int delta, bool wheelCheck, double ratio)
{
    // A delta of 120 zooms in when wheelCheck is false and out when it is true; 0 counts as
    // negative.
    if ((delta > 0) != wheelCheck)
        ZoomIn(ratio);
    else
        ZoomOut(ratio);
}

bool ViewCamera::TimerTick(double ratio)
{
    if (zoomHeld_) {
        if (zoomDirIn_)
            ZoomIn(ratio);
        else
            ZoomOut(ratio);
    }
    if (rotPending_) {
        ApplyRotation();
        rotPending_ = false;
    }
    // A held zoom button keeps the timer running even when a rotation was just applied.
    return zoomHeld_;
}

void ViewCamera::BeforeRender(const Osy& marker)
{
    // Overwrites the pivot at each render, so panning has no lasting effect while following.
    if (followPos_)
        pivot_ = {marker.x, marker.y, marker.z};
}

void ViewCamera::ApplyRotation()
{
    rotX_ = viewRotX_;
    rotY_ = viewRotY_;
    appliedX_ = viewRotX_;
    appliedY_ = viewRotY_;
}

Vec3 ViewCamera::Turn(const Vec3& v) const
{
    // The order matters: for Left, +Z becomes +X and stays there; X first would give +Y, the Front
    // view.
    return RotateX(RotateY(v, rotY_), rotX_);
}

Vec3 ViewCamera::Eye() const
{
    const Vec3 offset = Turn({0, 0, camZ_});
    return {pivot_.x + offset.x, pivot_.y + offset.y, pivot_.z + offset.z};
}

// The camera looks along its frame's +Z; its screen right is +X and screen up is -Y.
Vec3 ViewCamera::Forward() const
{
    return Turn({0, 0, 1});
}

Vec3 ViewCamera::Right() const
{
    return Turn({1, 0, 0});
}

Vec3 ViewCamera::Up() const
{
    return Turn({0, -1, 0});
}

double ViewCamera::MmPerPixel(int heightPx) const
{
    // At camZ_ -1000 and 800 pixels this is about 1.04 mm; a height of 0 counts as 1 to avoid
    // dividing by zero.
    return 2.0 * std::fabs(camZ_) * std::tan(kFieldOfView / 2 * kDegree) / std::max(heightPx, 1);
}

}  // namespace mivora
