#include "ui/view/gl_scene.h"

#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/event_log.h"
#include "ui/view/machined_progress.h"
#include "ui/view/symbol_texture.h"

namespace mivora {
namespace {

const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 mvp;
void main() { gl_Position = mvp * vec4(position, 1.0); }
)";

const char* kFlatFragment = R"(#version 330 core
uniform vec4 color;
out vec4 fragment;
void main() { fragment = color; }
)";

const char* kTexturedVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
uniform mat4 mvp;
out vec2 texel;
void main() { texel = uv; gl_Position = mvp * vec4(position, 1.0); }
)";

const char* kTexturedFragment = R"(#version 330 core
in vec2 texel;
uniform sampler2D picture;
uniform float alpha;
out vec4 fragment;
void main() { vec4 c = texture(picture, texel); fragment = vec4(c.rgb, c.a * alpha); }
)";

// The fixed shapes, all of size 1 around the origin, in one vertex buffer.
constexpr GLint kBoxFirst = 0;  // the 12 edges of a cube, as lines
constexpr GLsizei kBoxCount = 24;
constexpr GLint kFloorFirst = kBoxFirst + kBoxCount;  // a square in the XY plane, as a strip
constexpr GLsizei kFloorCount = 4;
constexpr GLint kDiscFirst = kFloorFirst + kFloorCount;  // a disc in the XY plane, as a fan
constexpr int kDiscRim = 48;
constexpr GLsizei kDiscCount = kDiscRim + 2;

std::vector<float> FixedShapes()
{
    std::vector<float> v;
    auto add = [&v](double x, double y, double z) {
        v.push_back(static_cast<float>(x));
        v.push_back(static_cast<float>(y));
        v.push_back(static_cast<float>(z));
    };
    // Each edge joins two corners that differ in one axis.
    for (int axis = 0; axis < 3; ++axis)
        for (int a : {-1, 1})
            for (int b : {-1, 1}) {
                for (int end : {-1, 1}) {
                    double p[3];
                    p[axis] = end * 0.5;
                    p[(axis + 1) % 3] = a * 0.5;
                    p[(axis + 2) % 3] = b * 0.5;
                    add(p[0], p[1], p[2]);
                }
            }
    add(-0.5, -0.5, 0);
    add(0.5, -0.5, 0);
    add(-0.5, 0.5, 0);
    add(0.5, 0.5, 0);
    add(0, 0, 0);
    for (int k = 0; k <= kDiscRim; ++k) {
        const double angle = 2 * std::numbers::pi * k / kDiscRim;
        add(0.5 * std::cos(angle), 0.5 * std::sin(angle), 0);
    }
    return v;
}

// x, y, z, u, v: a square whose picture's top row (v = 0) lies along +Y.
constexpr float kQuad[] = {-0.5f, -0.5f, 0, 0, 1, 0.5f, -0.5f, 0, 1, 1, -0.5f, 0.5f, 0, 0, 0, 0.5f, 0.5f, 0, 1, 0};

// However far the camera goes, the origin captions stay readable and the marker visible.
constexpr double kSymbolMinPixels = 36;
constexpr double kMarkerMinPixels = 10;

// Lines a preview frame draws at most: what a software renderer turns at 20 frames a second.
constexpr int64_t kPreviewLines = 60000;

QColor Argb(uint32_t argb, double alpha)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// The machined part: the tool's colour at a fraction of its brightness.
QColor Machined(const QColor& c)
{
    QColor done = c;
    done.setRgbF(c.redF() * 0.35f, c.greenF() * 0.35f, c.blueF() * 0.35f, c.alphaF());
    return done;
}

QVector3D ToVector(const Osy& p)
{
    return {p.x, p.y, p.z};
}

std::unique_ptr<QOpenGLShaderProgram> Program(const char* vertex, const char* fragment)
{
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program->link()) {
        TLog::Sys("Err:View shader " + program->log().toStdString());
        return nullptr;
    }
    return program;
}

std::unique_ptr<QOpenGLTexture> Texture(const QImage& image)
{
    auto texture = std::make_unique<QOpenGLTexture>(image, QOpenGLTexture::GenerateMipMaps);
    texture->setMinificationFilter(QOpenGLTexture::LinearMipMapLinear);
    texture->setMagnificationFilter(QOpenGLTexture::Linear);
    texture->setWrapMode(QOpenGLTexture::ClampToEdge);
    return texture;
}

}  // namespace

GlScene::GlScene() = default;

GlScene::~GlScene() = default;

bool GlScene::Initialize()
{
    initializeOpenGLFunctions();
    flat_ = Program(kFlatVertex, kFlatFragment);
    textured_ = Program(kTexturedVertex, kTexturedFragment);
    if (!flat_ || !textured_)
        return false;
    const std::vector<float> shapes = FixedShapes();
    shapesVao_ = MakeVertexArray(shapesVbo_, shapes.data(), shapes.size() * sizeof(float), 3, false);
    quadVao_ = MakeVertexArray(quadVbo_, kQuad, sizeof kQuad, 3, true);
    wcs_ = Texture(OriginSymbolImage("WCS", QColor(214, 120, 24)));
    mcs_ = Texture(OriginSymbolImage("MCS", QColor(38, 98, 170)));
    tools_.resize(65);
    ready_ = true;
    return true;
}

void GlScene::Release()
{
    if (!ready_)
        return;
    FreeToolpaths();
    glDeleteVertexArrays(1, &shapesVao_);
    glDeleteBuffers(1, &shapesVbo_);
    glDeleteVertexArrays(1, &quadVao_);
    glDeleteBuffers(1, &quadVbo_);
    wcs_.reset();
    mcs_.reset();
    flat_.reset();
    textured_.reset();
    ready_ = false;
}

GLuint GlScene::MakeVertexArray(GLuint& vbo, const void* data, size_t bytes, int components, bool withUv)
{
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    const GLsizei stride = static_cast<GLsizei>((components + (withUv ? 2 : 0)) * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, components, GL_FLOAT, GL_FALSE, stride, nullptr);
    if (withUv) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(components * sizeof(float)));
    }
    glBindVertexArray(0);
    return vao;
}

void GlScene::FreeToolpaths()
{
    for (ToolBuffers& tool : tools_)
        for (LineBuffer& list : tool.Lines) {
            if (list.Vao)
                glDeleteVertexArrays(1, &list.Vao);
            if (list.Vbo)
                glDeleteBuffers(1, &list.Vbo);
            if (list.Preview)
                glDeleteBuffers(1, &list.Preview);
            list = {};
        }
    program_.reset();
    toolpathBytes_ = 0;
    previewStep_ = 1;
}

void GlScene::Upload(std::shared_ptr<const NcProgram> program)
{
    FreeToolpaths();
    program_ = std::move(program);
    if (!program_)
        return;
    const TToolpath& toolpath = program_->Toolpath;
    int64_t lines = 0;
    for (const uint8_t t : toolpath.ToolOrder)
        for (const TLineList& list : toolpath.ToolSegmentTable[t].Lines)
            lines += list.PtCnt / 2;
    previewStep_ = std::max<int64_t>(1, (lines + kPreviewLines - 1) / kPreviewLines);
    for (const uint8_t t : toolpath.ToolOrder) {
        for (const FeedKind kind : {kWorkFeed, kRapidFeed}) {
            const TLineList& list = toolpath.ToolSegmentTable[t].Lines[kind];
            if (list.Vertices.empty())
                continue;
            const size_t bytes = list.Vertices.size() * sizeof(float);
            LineBuffer& buffer = tools_[t].Lines[kind];
            buffer.Vao = MakeVertexArray(buffer.Vbo, list.Vertices.data(), bytes, 3, false);
            toolpathBytes_ += bytes;
            if (previewStep_ > 1)
                UploadPreview(buffer, static_cast<int64_t>(list.Vertices.size() / 6));
        }
    }
}

void GlScene::UploadPreview(LineBuffer& buffer, int64_t lines)
{
    std::vector<GLuint> indices;
    indices.reserve(static_cast<size_t>(2 * (lines / previewStep_ + 1)));
    for (int64_t line = 0; line < lines; line += previewStep_) {
        indices.push_back(static_cast<GLuint>(2 * line));
        indices.push_back(static_cast<GLuint>(2 * line + 1));
    }
    glBindVertexArray(buffer.Vao);
    glGenBuffers(1, &buffer.Preview);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.Preview);
    const size_t bytes = indices.size() * sizeof(GLuint);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    buffer.PreviewCount = static_cast<int64_t>(indices.size());
    toolpathBytes_ += bytes;
}

void GlScene::DrawShape(GLuint vao, GLenum mode, GLint first, GLsizei count, const QMatrix4x4& mvp, const QColor& color)
{
    flat_->setUniformValue("mvp", mvp);
    flat_->setUniformValue("color", color);
    glBindVertexArray(vao);
    glDrawArrays(mode, first, count);
}

void GlScene::Draw(const SceneSettings& s, const SceneCamera& camera, const Osy& marker,
                   const MachinedProgress& machined, bool preview)
{
    const QColor background = Argb(s.OutLimColor, 1);
    glClearColor(background.redF(), background.greenF(), background.blueF(), 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ready_)
        return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const QVector3D limits = ToVector(s.Limity);
    const QVector3D centre = limits / 2;
    flat_->bind();
    // The floor sits a little behind the lines that lie on it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1, 1);
    QMatrix4x4 floor = camera.ViewProjection;
    floor.translate(centre.x(), centre.y(), limits.z());
    floor.scale(limits.x(), limits.y(), 1);
    DrawShape(shapesVao_, GL_TRIANGLE_STRIP, kFloorFirst, kFloorCount, floor, Argb(s.BackColor, 1));
    glDisable(GL_POLYGON_OFFSET_FILL);

    if (s.DrawLim3d) {
        QMatrix4x4 box = camera.ViewProjection;
        box.translate(centre);
        box.scale(limits.x(), limits.y(), limits.z());
        DrawShape(shapesVao_, GL_LINES, kBoxFirst, kBoxCount, box, Argb(s.Lim3DColor, 1));
    }

    // The extents box touches the outermost toolpaths: drawn first and without depth, so
    // those paths stay on top of it.
    glDepthMask(GL_FALSE);
    DrawExtents(s, camera.ViewProjection);
    glDepthMask(GL_TRUE);
    QMatrix4x4 workFrame = camera.ViewProjection;  // DummyRefPt
    workFrame.translate(ToVector(s.RefBodGlob));
    DrawToolpaths(s, workFrame, machined, preview);

    // The symbols and the marker stay readable in front of everything.
    glDisable(GL_DEPTH_TEST);
    if (s.DrawSymbols) {
        textured_->bind();
        textured_->setUniformValue("picture", 0);
        textured_->setUniformValue("alpha", static_cast<float>(s.SymbAlpha));
        const double size = s.SymbWidth * camera.SymbolScale;
        DrawFacing({0, 0, 0}, size, kSymbolMinPixels, camera, quadVao_, GL_TRIANGLE_STRIP, 4, {}, mcs_.get());
        DrawFacing(ToVector(s.RefBodGlob), size, kSymbolMinPixels, camera, quadVao_, GL_TRIANGLE_STRIP, 4, {},
                   wcs_.get());
        flat_->bind();
    }
    DrawFacing(ToVector(marker), s.PosWidth * camera.SymbolScale, kMarkerMinPixels, camera, shapesVao_, GL_TRIANGLE_FAN,
               kDiscCount, Argb(s.PosColor, s.PosAlpha), nullptr);
    glBindVertexArray(0);
}

void GlScene::DrawToolpaths(const SceneSettings& s, const QMatrix4x4& mvp, const MachinedProgress& machined,
                            bool preview)
{
    if (!program_)
        return;
    flat_->setUniformValue("mvp", mvp);
    for (const uint8_t t : program_->Toolpath.ToolOrder) {
        if (!s.LayerShown[t])
            continue;
        for (const FeedKind kind : {kRapidFeed, kWorkFeed}) {
            if (kind == kRapidFeed && !s.DrawRapidFeed)
                continue;
            // The tool's colour as the load made it (ToolMaterial).
            const QColor color = Argb(program_->Toolpath.ToolSegmentTable[t].ToolMaterial,
                                      kind == kRapidFeed ? s.RapidFeedAlpha : s.WorkFeedAlpha);
            const LineBuffer& buffer = tools_[t].Lines[kind];
            if (!buffer.Vao)
                continue;
            glBindVertexArray(buffer.Vao);
            if (preview && buffer.Preview) {
                const TLineList& list = program_->Toolpath.ToolSegmentTable[t].Lines[kind];
                DrawPreview(buffer, list.Segment.front().PtsInSegment, color, Machined(color), machined.Drawn(t, kind));
            } else {
                DrawLineList(t, kind, color, Machined(color), machined.Drawn(t, kind));
            }
        }
    }
}

// One draw call per segment (at most ViewSegmentLength vertices), split in two where the
// machined part ends.
void GlScene::DrawLineList(int tool, int kind, const QColor& color, const QColor& done, int64_t doneVertices)
{
    const TLineList& list = program_->Toolpath.ToolSegmentTable[tool].Lines[kind];
    auto draw = [this](const QColor& c, int64_t from, int64_t to) {
        if (to <= from)
            return;
        flat_->setUniformValue("color", c);
        glDrawArrays(GL_LINES, static_cast<GLint>(from), static_cast<GLsizei>(to - from));
    };
    for (const TSegment& segment : list.Segment) {
        const int64_t first = segment.First;
        const int64_t end = first + segment.Count;
        const int64_t split = std::clamp(doneVertices, first, end);
        draw(done, first, split);
        draw(color, split, end);
    }
}

// The preview's indices in draw calls of at most `chunk` vertices, split where the machined
// part ends: index pair j stands for line j * PreviewStep.
void GlScene::DrawPreview(const LineBuffer& buffer, int64_t chunk, const QColor& color, const QColor& done,
                          int64_t doneVertices)
{
    const int64_t doneLines = (doneVertices / 2 + previewStep_ - 1) / previewStep_;
    const int64_t split = std::min(2 * doneLines, buffer.PreviewCount);
    auto draw = [this, chunk](const QColor& c, int64_t from, int64_t to) {
        flat_->setUniformValue("color", c);
        for (int64_t first = from; first < to; first += chunk)
            glDrawElements(GL_LINES, static_cast<GLsizei>(std::min(chunk, to - first)), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(first * sizeof(GLuint)));
    };
    draw(done, 0, split);
    draw(color, split, buffer.PreviewCount);
}

void GlScene::DrawExtents(const SceneSettings& s, const QMatrix4x4& viewProjection)
{
    if (!program_ || !s.DrawMinMax || !program_->Extents.MinMaxValid)
        return;
    const QVector3D min = ToVector(program_->Extents.MinWCS);
    const QVector3D max = ToVector(program_->Extents.MaxWCS);
    const QVector3D size = max - min;
    const QVector3D centre = size / 2 + (ToVector(s.RefBodGlob) + min);
    const QColor color = Argb(s.MinMaxColor, s.MinmaxAlpha);
    for (const float grow : {0.0f, s.MinMaxWidth}) {  // ViewMinmaxCube1, then ViewMinmaxStroke
        QMatrix4x4 box = viewProjection;
        box.translate(centre);
        box.scale(size + QVector3D(grow, grow, grow));
        DrawShape(shapesVao_, GL_LINES, kBoxFirst, kBoxCount, box, color);
    }
}

void GlScene::DrawFacing(const QVector3D& centre, double size, double minPixels, const SceneCamera& camera, GLuint vao,
                         GLenum mode, GLsizei count, const QColor& color, QOpenGLTexture* texture)
{
    const double depth = QVector3D::dotProduct(centre - camera.Eye, camera.Forward);
    size = std::max(size, minPixels * depth * camera.PixelSpread);
    const QVector3D right = camera.Right * static_cast<float>(size);
    const QVector3D up = camera.Up * static_cast<float>(size);
    const QVector3D normal = QVector3D::crossProduct(camera.Right, camera.Up);
    const QMatrix4x4 facing(right.x(), up.x(), normal.x(), centre.x(), right.y(), up.y(), normal.y(), centre.y(),
                            right.z(), up.z(), normal.z(), centre.z(), 0, 0, 0, 1);
    const QMatrix4x4 mvp = camera.ViewProjection * facing;
    if (texture) {
        textured_->setUniformValue("mvp", mvp);
        texture->bind(0);
        glBindVertexArray(vao);
        glDrawArrays(mode, 0, count);
        texture->release(0);
        return;
    }
    DrawShape(vao, mode, kDiscFirst, count, mvp, color);
}

}  // namespace mivora
