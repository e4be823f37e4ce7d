#pragma once
// Every OpenGL resource of the 3D view in one place: the shaders, the fixed shapes, the
// two origin textures and the uploaded toolpaths of the loaded program. Used only on the
// window thread with the view's context current.
#include <QMatrix4x4>
#include <QOpenGLExtraFunctions>
#include <QVector3D>
#include <array>
#include <memory>
#include <vector>

#include "nc/program_store.h"
#include "ui/view/scene_settings.h"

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

    // Shaders, shapes and textures; false when the driver cannot run them.
    bool Initialize();
    // Frees everything (the context must be current).
    void Release();
    bool Ready() const { return ready_; }

    // Uploads the line lists of `program` once, freeing those of the previous program.
    void Upload(std::shared_ptr<const NcProgram> program);
    const NcProgram* Uploaded() const { return program_.get(); }
    // Bytes the GPU holds for the toolpaths (vertices and the preview's indices).
    size_t ToolpathBytes() const { return toolpathBytes_; }
    // Every how many lines one is drawn in a preview frame (1: all of them).
    int64_t PreviewStep() const { return previewStep_; }

    // A preview frame (while the camera moves) draws every PreviewStep-th line only, so a
    // program of millions of lines still turns smoothly on a software renderer.
    void Draw(const SceneSettings& s, const SceneCamera& camera, const Osy& marker, const MachinedProgress& machined,
              bool preview);

private:
    struct LineBuffer {
        GLuint Vao = 0;
        GLuint Vbo = 0;
        GLuint Preview = 0;  // indices of every PreviewStep-th line
        int64_t PreviewCount = 0;
    };
    struct ToolBuffers {
        std::array<LineBuffer, 2> Lines;  // [kWorkFeed], [kRapidFeed]
    };

    void FreeToolpaths();
    GLuint MakeVertexArray(GLuint& vbo, const void* data, size_t bytes, int components, bool withUv);
    void DrawShape(GLuint vao, GLenum mode, GLint first, GLsizei count, const QMatrix4x4& mvp, const QColor& color);
    void UploadPreview(LineBuffer& buffer, int64_t lines);
    void DrawToolpaths(const SceneSettings& s, const QMatrix4x4& mvp, const MachinedProgress& machined, bool preview);
    void DrawLineList(int tool, int kind, const QColor& color, const QColor& done, int64_t doneVertices);
    void DrawPreview(const LineBuffer& buffer, int64_t chunk, const QColor& color, const QColor& done,
                     int64_t doneVertices);
    void DrawExtents(const SceneSettings& s, const QMatrix4x4& viewProjection);
    void DrawFacing(const QVector3D& centre, double size, double minPixels, const SceneCamera& camera, GLuint vao,
                    GLenum mode, GLsizei count, const QColor& color, QOpenGLTexture* texture);

    bool ready_ = false;
    std::unique_ptr<QOpenGLShaderProgram> flat_;
    std::unique_ptr<QOpenGLShaderProgram> textured_;
    std::unique_ptr<QOpenGLTexture> wcs_;
    std::unique_ptr<QOpenGLTexture> mcs_;
    GLuint shapesVao_ = 0;  // box edges, floor, disc
    GLuint shapesVbo_ = 0;
    GLuint quadVao_ = 0;  // textured square
    GLuint quadVbo_ = 0;

    std::shared_ptr<const NcProgram> program_;
    std::vector<ToolBuffers> tools_;  // by tool number, 0..64
    size_t toolpathBytes_ = 0;
    int64_t previewStep_ = 1;
};

}  // namespace mivora
