#pragma once
// The 3D toolpath view that fills the centre of the main window (Viewport3D): the work
// space, the loaded program's toolpaths per tool, its extents box, the origin symbols and
// the position marker. CreateToolpathView returns one; reach it with qobject_cast (null
// when the computer has no OpenGL 3.3: the entry then returns a label saying so).
//
// What the main window calls:
//   SetDirection(ViewDirection::Top) and ZoomToLimits() at start-up;
//   ApplyViewCfg() after the settings are loaded or confirmed;
//   ZoomToProgram() when the load dialog closes after a successful load;
//   OriginChanged() whenever RGlob.RefBodGlob moved;
//   TViewPos::Draw (view_pos.h) for every new machine position: it moves the marker.
// A new program appears by itself: the view copies the loaded program to the GPU a few
// megabytes at a time and shows it once complete. A frame of a large program is drawn in slices too,
// the last complete frame staying on the screen meanwhile, so no paint holds the window
// long. While a cycle runs the part already machined is shaded without any call.
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "ui/view/camera.h"
#include "ui/view/gl_scene.h"
#include "ui/view/machined_progress.h"

namespace mivora::ui {

// Drawn with OpenGL into a frame of its own and shown as an image: a window that holds an
// OpenGL widget is composed anew on every repaint of it, which costs a software renderer
// tens of milliseconds of the window thread per frame.
class ToolpathView : public QWidget {
    Q_OBJECT
public:
    explicit ToolpathView(QWidget* parent = nullptr);
    ~ToolpathView() override;
    // Whether an OpenGL 3.3 core context can be made here (asked once).
    static bool OpenGlAvailable();
    // Draws the current frame (or its next slice) and returns what the view shows.
    QImage Grab();
    // The driver's renderer name and the samples per pixel the frames use.
    QString Renderer();
    int SamplesPerPixel() const;

    // SbtnViewTopClick, SbtnViewLeftClick, SbtnViewFrontClick.
    void SetDirection(ViewDirection direction);
    // SbtnViewZoomLimClick and SbtnViewZoomObjClick.
    void ZoomToLimits();
    void ZoomToProgram();
    // Mouse down and up on SbtnViewZoomIn / SbtnViewZoomOut.
    void ZoomPress(bool in);
    void ZoomRelease();
    // SbtnViewTool.
    void SetFollow(bool on);
    // EllipsePos: the machine position (TViewPos.Draw).
    void SetMarker(const Osy& pos);
    Osy Marker() const { return marker_; }
    void ApplyViewCfg();
    void OriginChanged() { Repaint(); }

    const ViewCamera& Camera() const { return camera_; }
    // Where a machine point appears in the view, in pixels from its top left corner.
    QPointF ScreenPoint(const Osy& machine) const;
    // Figures for the benchmark: bytes the GPU holds for the toolpaths and the window time
    // the last upload took, over all its slices.
    size_t ToolpathGpuBytes() const { return scene_.ToolpathBytes(); }
    int64_t PreviewStep() const { return scene_.PreviewStep(); }
    double LastUploadSeconds() const { return uploadSeconds_; }
    // Repaints when a new program was loaded and follows the cycle's listing; the view's
    // own timer calls it every 100 ms.
    void Poll();
    // True while the camera or the marker moves: frames are previews (see GlScene::Draw).
    bool Moving() const { return settleTimer_.isActive(); }
    // Whether the frames show `program` (its upload is complete).
    bool Shows(const NcProgram* program) const { return scene_.Uploaded() == program; }
    // The last paint put the whole current frame on the screen, nothing is being uploaded.
    bool FrameComplete() const { return frameComplete_; }
    // Nothing left to draw: the camera rests and the last frame is complete.
    bool Idle() const { return !Moving() && frameComplete_; }
    // Vertex bytes copied to the GPU per step (the size of one buffer).
    void SetUploadSlice(size_t bytes) { uploadSlice_ = bytes; }
    // Drawing time per step, about.
    void SetDrawSlice(double ms) { scene_.SetSliceMs(ms); }

signals:
    void DirectionChanged(mivora::ViewDirection direction);
    void FollowChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ZoomTick();
    void StartZoomTimer();
    // The camera or the marker moved: previews until they rest a moment, then one full frame.
    void CameraMoved();
    // The context on first use; false when OpenGL cannot draw here.
    bool MakeCurrent();
    bool Step();
    SceneCamera Frame() const;
    // update() that also marks the frame on the screen as out of date.
    void Repaint();

    std::unique_ptr<QOpenGLContext> context_;
    QOffscreenSurface surface_;
    std::unique_ptr<QOpenGLFramebufferObject> screen_;  // the frame read back into image_
    QImage image_;
    uint64_t presented_ = 0;  // the scene's frame in image_
    ViewCamera camera_;
    GlScene scene_;
    SceneSettings settings_;
    MachinedProgress machined_;
    Osy marker_;
    QTimer zoomTimer_;  // ZoomTimer
    QTimer pollTimer_;  // new programs and the cycle's listing
    QTimer settleTimer_;
    QTimer continueTimer_;  // the next slice of an upload or a frame
    size_t uploadSlice_;
    double uploadSeconds_ = 0;
    double uploadSum_ = 0;
    bool frameComplete_ = false;
};

}  // namespace mivora::ui
