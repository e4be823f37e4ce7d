#pragma once
// Every OpenGL resource of the 3D view in one place: the shaders, the fixed shapes, the
// two origin textures, the uploaded toolpaths and the frames being drawn. Used only on the
// window thread with the view's context current.
#include <QColor>
#include <QMatrix4x4>
#include <QOpenGLExtraFunctions>
#include <QSize>
#include <QVector3D>
#include <memory>
#include <thread>
#include <vector>

#include "nc/program_store.h"
#include "ui/view/scene_settings.h"
#include "ui/view/toolpath_buffers.h"

class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class QOpenGLTexture;

namespace mivora {

class MachinedProgress;

// The camera as the scene needs it.
struct SceneCamera {
    QMatrix4x4 ViewProjection;
    QVector3D Right;  // screen axes in machine coordinates
    QVector3D Up;
    QVector3D Eye;
    QVector3D Forward;
    double PixelSpread = 0;  // size of a pixel per millimetre of depth
    double SymbolScale = 1;
};

class GlScene : protected QOpenGLExtraFunctions {
public:
    GlScene();
    ~GlScene();
    GlScene(const GlScene&) = delete;
    GlScene& operator=(const GlScene&) = delete;

    // Shaders, shapes and textures; false when the driver cannot run them. The frames use
    // `samples` per pixel.
    bool Initialize(int samples);
    // Frees everything (the context must be current).
    void Release();
    bool Ready() const { return ready_; }

    // Brings `program` to the GPU, a buffer of about `sliceBytes` of vertices per call. The program
    // shown so far stays on the screen until the new one is complete, then the two switch.
    // True while some of it is still to be copied.
    bool Upload(std::shared_ptr<const NcProgram> program, size_t sliceBytes);
    // The program the frames show, and the one on its way to the GPU (nullptr when none).
    const NcProgram* Uploaded() const { return shown_->Program(); }
    const NcProgram* Uploading() const { return pending_->Program(); }
    size_t ToolpathBytes() const { return shown_->Bytes(); }
    int64_t PreviewStep() const { return shown_->PreviewStep(); }

    // Works at most a slice of time on the frame of the scene as given here (`size` device
    // pixels): a frame of millions of lines is built over several calls, behind the last
    // complete one. True when the last complete frame is this scene.
    // A preview frame (while the camera moves) draws every PreviewStep-th line only, so a
    // program of millions of lines still turns smoothly on a software renderer.
    bool Draw(const SceneSettings& s, const SceneCamera& camera, const Osy& marker, const MachinedProgress& machined,
              bool preview, QSize size);
    // Copies the last complete frame into `target`, a framebuffer of the same size, top row
    // at the bottom (where reading back starts).
    void Present(GLuint target);
    // Time a call of Draw works on a frame, about (a frame goes on at the next call).
    void SetSliceMs(double ms) { sliceMs_ = ms; }
    // Counts the complete frames: a new value means a new picture to present.
    uint64_t FrameVersion() const { return frameVersion_; }

private:
    // What a frame depends on: a frame under construction starts over when it changes.
    struct FrameKey {
        QMatrix4x4 ViewProjection;
        double SymbolScale = 0;
        double PixelSpread = 0;
        Osy Marker;
        bool Preview = false;
        const NcProgram* Program = nullptr;
        SceneSettings Settings;
        std::vector<int64_t> Machined;
        QSize Size;
        bool operator==(const FrameKey&) const = default;
    };
    // One draw call of the toolpaths.
    struct DrawItem {
        GLuint Vao = 0;
        QColor Color;
        int64_t First = 0;  // vertex in the buffer, or index of the preview
        int64_t Count = 0;
        bool Indexed = false;  // the preview's indices
        GLint BaseVertex = 0;  // of the preview: the buffer's first vertex, negated
    };

    GLuint MakeVertexArray(GLuint& vbo, const void* data, size_t bytes, int components, bool withUv);
    void DrawShape(GLuint vao, GLenum mode, GLint first, GLsizei count, const QMatrix4x4& mvp, const QColor& color);
    FrameKey KeyOf(const SceneSettings& s, const SceneCamera& camera, const Osy& marker,
                   const MachinedProgress& machined, bool preview, QSize size) const;
    void EnsureTargets(QSize size);
    void StartFrame(const SceneSettings& s, const SceneCamera& camera, const MachinedProgress& machined, bool preview);
    void DrawBackground(const SceneSettings& s, const SceneCamera& camera);
    void ListToolpaths(const SceneSettings& s, const MachinedProgress& machined, bool preview);
    void ListLines(const ToolpathBuffers::LineBuffer& buffer, const TLineList& list, const QColor& color,
                   int64_t doneVertices);
    void ListPreview(const ToolpathBuffers::LineBuffer& buffer, int64_t perCall, const QColor& color,
                     int64_t doneVertices);
    void DrawSlice();
    void DrawOverlays(const SceneSettings& s, const SceneCamera& camera, const Osy& marker);
    void DrawExtents(const SceneSettings& s, const QMatrix4x4& viewProjection);
    double FacingSize(const QVector3D& centre, double size, double minPixels, const SceneCamera& camera) const;
    void DrawFacing(const QVector3D& centre, double size, const SceneCamera& camera, GLuint vao, GLenum mode,
                    GLsizei count, const QColor& color, QOpenGLTexture* texture);
    void SetDrawState();
    // Frees a program away from the window thread: the last reference to millions of
    // records takes a while to let go of.
    void Dispose(std::shared_ptr<const NcProgram> program);

    bool ready_ = false;
    int samples_ = 0;
    std::unique_ptr<QOpenGLShaderProgram> flat_;
    std::unique_ptr<QOpenGLShaderProgram> textured_;
    std::unique_ptr<QOpenGLTexture> wcs_;
    std::unique_ptr<QOpenGLTexture> mcs_;
    GLuint shapesVao_ = 0;  // box edges, floor, disc
    GLuint shapesVbo_ = 0;
    GLuint quadVao_ = 0;  // textured square
    GLuint quadVbo_ = 0;

    std::unique_ptr<ToolpathBuffers> shown_;
    std::unique_ptr<ToolpathBuffers> pending_;
    std::jthread disposer_;

    // The frame being built (work_) and the last complete one (done_).
    std::unique_ptr<QOpenGLFramebufferObject> work_;
    std::unique_ptr<QOpenGLFramebufferObject> done_;
    FrameKey workKey_;
    FrameKey doneKey_;
    bool working_ = false;
    bool haveDone_ = false;
    uint64_t frameVersion_ = 0;
    std::vector<DrawItem> items_;
    size_t nextItem_ = 0;
    int64_t itemDone_ = 0;  // vertices (or indices) of items_[nextItem_] already drawn
    QMatrix4x4 workFrame_;  // the toolpaths' frame (DummyRefPt) of the frame being built
    double sliceMs_;
    double verticesPerMs_ = 0;  // measured drawing speed; 0 until the first slice
};

}  // namespace mivora
