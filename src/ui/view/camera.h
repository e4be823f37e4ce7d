#pragma once
// The camera of the 3D view as plain numbers: the pivot the camera looks at (DummyCam),
// its rotation, the viewing distance (Camera1's Z), the scale of the symbols and the
// marker, and the state of the zoom buttons, the mouse and the follow button. The widget
// turns input into these calls and draws what Eye, Right and Up say.
#include <cstdint>

#include "core/machine_types.h"

namespace mivora {

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

enum class ViewDirection : uint8_t { Top, Left, Front };

class ViewCamera {
public:
    static constexpr double kFieldOfView = 45.0;  // degrees, vertical
    static constexpr double kStartCamZ = -10.0;

    // --- the buttons ---
    // "Shora", "Z boku", "Zepředu": the rotation to 0, 0 and then to the direction's angles.
    void SetDirection(ViewDirection direction);
    ViewDirection Direction() const { return direction_; }
    // "Limity": the pivot to the centre of the work space, the distance by the direction.
    void ZoomToLimits(const Osy& limity);
    // "Objekty": the pivot to the centre of the program's extents box (machine coordinates).
    void ZoomToProgram(const Vec3& centre) { pivot_ = centre; }
    // One step of "Přiblížit" / "Oddálit" with RGlob.ZoominRatio.
    void ZoomIn(double ratio);
    void ZoomOut(double ratio);
    // Mouse down / up on a zoom button; the zoom timer runs while a button is held.
    void ZoomPress(bool in);
    void ZoomRelease() { zoomHeld_ = false; }

    // --- the mouse ---
    void MouseDown(double x, double y);
    // A move with the left button: the rotation waits for the next timer tick.
    void RotateDrag(double x, double y);
    // A move with the right button: the point under the cursor stays under it (at the
    // pivot's depth, for a viewport `heightPx` pixels high).
    void PanDrag(double x, double y, int heightPx);
    // The wheel: WheelDelta > 0 differing from WheelCheck zooms in.
    void Wheel(int delta, bool wheelCheck, double ratio);

    // One tick of the zoom timer. False when the timer should stop.
    bool TimerTick(double ratio);
    // Whether the zoom timer must run (a held zoom button or a rotation waiting).
    bool TimerWanted() const { return zoomHeld_ || rotPending_; }

    // --- following the tool ---
    void SetFollow(bool on) { followPos_ = on; }
    bool Follow() const { return followPos_; }
    // Before every render: while following, the pivot moves to the marker.
    void BeforeRender(const Osy& marker);

    // --- state ---
    Vec3 Pivot() const { return pivot_; }
    void SetPivot(const Vec3& p) { pivot_ = p; }
    double CamZ() const { return camZ_; }
    void SetCamZ(double z) { camZ_ = z; }
    double Distance() const { return -camZ_; }
    double BaseCamDist() const { return baseCamDist_; }
    double RotX() const { return rotX_; }  // DummyCam's rotation, degrees
    double RotY() const { return rotY_; }
    double SymbolScale() const { return symbolScale_; }
    bool RotPending() const { return rotPending_; }
    bool ZoomHeld() const { return zoomHeld_; }
    bool ZoomDirIn() const { return zoomDirIn_; }

    // The camera in machine coordinates: its position and its screen axes. The symbols
    // and the marker turn with the pivot, so their own X and Y axes are Right and -Up.
    Vec3 Eye() const;
    Vec3 Forward() const;
    Vec3 Right() const;
    Vec3 Up() const;
    // Millimetres per pixel at the pivot's depth.
    double MmPerPixel(int heightPx) const;

private:
    // The pivot's rotation applied to a vector of its own frame (X then Y, as FMX turns).
    Vec3 Turn(const Vec3& v) const;
    void ApplyRotation();
    void ScaleSymbols(double factor) { symbolScale_ *= factor; }

    Vec3 pivot_;
    double rotX_ = 0;  // DummyCam.RotationAngle
    double rotY_ = 0;
    double camZ_ = kStartCamZ;
    double baseCamDist_ = 0;  // TS_BaseCamDist
    double symbolScale_ = 1;
    double viewRotX_ = 0;  // ViewRot
    double viewRotY_ = 0;
    double appliedX_ = 0;  // ViewRotApplied
    double appliedY_ = 0;
    bool rotPending_ = false;
    bool zoomHeld_ = false;
    bool zoomDirIn_ = false;
    bool followPos_ = false;
    double lastX_ = 0;  // TS_LastMpos
    double lastY_ = 0;
    ViewDirection direction_ = ViewDirection::Top;
};

}  // namespace mivora
