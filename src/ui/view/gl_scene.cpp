#include "ui/view/gl_scene.h"

#include <QElapsedTimer>
#include <QOpenGLFramebufferObject>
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

// Time a frame's drawing may take per call; a larger frame goes on at the next call.
constexpr double kSliceMs = 5;
// Vertices drawn between two looks at the clock, at least. A software renderer draws a few
// thousand of a large program's vertices per millisecond, so a group is kept well below that.
constexpr int64_t kMinGroupVertices = 1024;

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

GlScene::GlScene()
    : shown_(std::make_unique<ToolpathBuffers>()), pending_(std::make_unique<ToolpathBuffers>()), sliceMs_(kSliceMs)
{
}

GlScene::~GlScene() = default;

bool GlScene::Initialize(int samples)
{
    initializeOpenGLFunctions();
    samples_ = samples;
    flat_ = Program(kFlatVertex, kFlatFragment);
    textured_ = Program(kTexturedVertex, kTexturedFragment);
    if (!flat_ || !textured_)
        return false;
    const std::vector<float> shapes = FixedShapes();
    shapesVao_ = MakeVertexArray(shapesVbo_, shapes.data(), shapes.size() * sizeof(float), 3, false);
    quadVao_ = MakeVertexArray(quadVbo_, kQuad, sizeof kQuad, 3, true);
    wcs_ = Texture(OriginSymbolImage("WCS", QColor(214, 120, 24)));
    mcs_ = Texture(OriginSymbolImage("MCS", QColor(38, 98, 170)));
    ready_ = true;
    return true;
}

void GlScene::Release()
{
    if (!ready_)
        return;
    Dispose(shown_->Free());
    Dispose(pending_->Free());
    work_.reset();
    done_.reset();
    working_ = false;
    haveDone_ = false;
    items_.clear();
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

void GlScene::Dispose(std::shared_ptr<const NcProgram> program)
{
    if (!program)
        return;
    if (disposer_.joinable())
        disposer_.join();
    disposer_ = std::jthread([program = std::move(program)]() mutable { program.reset(); });
}

bool GlScene::Upload(std::shared_ptr<const NcProgram> program, size_t sliceBytes)
{
    if (program.get() == shown_->Program()) {
        Dispose(pending_->Free());  // a load that was overtaken by going back
        return false;
    }
    if (program.get() != pending_->Program()) {
        Dispose(pending_->Free());
        pending_->Begin(std::move(program), sliceBytes);
    }
    if (!pending_->Step(sliceBytes))
        return true;
    std::swap(shown_, pending_);
    Dispose(pending_->Free());
    return false;
}

void GlScene::DrawShape(GLuint vao, GLenum mode, GLint first, GLsizei count, const QMatrix4x4& mvp, const QColor& color)
{
    flat_->setUniformValue("mvp", mvp);
    flat_->setUniformValue("color", color);
    glBindVertexArray(vao);
    glDrawArrays(mode, first, count);
}

GlScene::FrameKey GlScene::KeyOf(const SceneSettings& s, const SceneCamera& camera, const Osy& marker,
                                 const MachinedProgress& machined, bool preview, QSize size) const
{
    FrameKey key{
        camera.ViewProjection, camera.SymbolScale, camera.PixelSpread, marker, preview, shown_->Program(), s, {}, size};
    if (key.Program)
        for (const uint8_t t : key.Program->Toolpath.ToolOrder)
            for (const FeedKind kind : {kWorkFeed, kRapidFeed})
                key.Machined.push_back(machined.Drawn(t, kind));
    return key;
}

void GlScene::EnsureTargets(QSize size)
{
    if (work_ && work_->size() == size)
        return;
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setSamples(samples_);
    work_ = std::make_unique<QOpenGLFramebufferObject>(size, format);
    done_ = std::make_unique<QOpenGLFramebufferObject>(size, format);
    working_ = false;
    haveDone_ = false;
}

void GlScene::SetDrawState()
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    // The frame stays opaque: it is shown as an image without alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
}

bool GlScene::Draw(const SceneSettings& s, const SceneCamera& camera, const Osy& marker,
                   const MachinedProgress& machined, bool preview, QSize size)
{
    if (!ready_)
        return true;
    EnsureTargets(size);
    FrameKey key = KeyOf(s, camera, marker, machined, preview, size);
    if (haveDone_ && key == doneKey_)
        return true;
    // A full frame of a large program takes many slices: its preview comes first, so the
    // screen never lags behind by more than a few slices.
    bool draft = false;
    if (!preview && shown_->PreviewStep() > 1) {
        FrameKey draftKey = key;
        draftKey.Preview = true;
        if (!(haveDone_ && draftKey == doneKey_)) {
            key = std::move(draftKey);
            preview = draft = true;
        }
    }
    bool complete = false;
    work_->bind();
    glViewport(0, 0, size.width(), size.height());
    SetDrawState();
    flat_->bind();
    if (!working_ || !(key == workKey_)) {
        workKey_ = std::move(key);
        working_ = true;
        StartFrame(s, camera, machined, preview);
    }
    DrawSlice();
    if (nextItem_ >= items_.size()) {
        DrawOverlays(s, camera, marker);
        std::swap(work_, done_);
        doneKey_ = std::move(workKey_);
        working_ = false;
        haveDone_ = true;
        ++frameVersion_;
        complete = true;
    }
    glBindVertexArray(0);
    QOpenGLFramebufferObject::bindDefault();
    return complete && !draft;
}

void GlScene::Present(GLuint target)
{
    if (!haveDone_)
        return;
    const QSize size = done_->size();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, done_->handle());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    // Turned upside down on the way: rows read back from the target then come top first.
    glBlitFramebuffer(0, 0, size.width(), size.height(), 0, size.height(), size.width(), 0, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
}

// A new frame: the background at once, the toolpaths as a list of draw calls that the
// slices work through.
void GlScene::StartFrame(const SceneSettings& s, const SceneCamera& camera, const MachinedProgress& machined,
                         bool preview)
{
    DrawBackground(s, camera);
    workFrame_ = camera.ViewProjection;  // DummyRefPt
    workFrame_.translate(ToVector(s.RefBodGlob));
    items_.clear();
    nextItem_ = 0;
    itemDone_ = 0;
    ListToolpaths(s, machined, preview);
}

void GlScene::DrawBackground(const SceneSettings& s, const SceneCamera& camera)
{
    const QColor background = Argb(s.OutLimColor, 1);
    glClearColor(background.redF(), background.greenF(), background.blueF(), 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const QVector3D limits = ToVector(s.Limity);
    const QVector3D centre = limits / 2;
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
}

void GlScene::ListToolpaths(const SceneSettings& s, const MachinedProgress& machined, bool preview)
{
    const NcProgram* program = shown_->Program();
    if (!program)
        return;
    for (const uint8_t t : program->Toolpath.ToolOrder) {
        if (!s.LayerShown[t])
            continue;
        for (const FeedKind kind : {kRapidFeed, kWorkFeed}) {
            if (kind == kRapidFeed && !s.DrawRapidFeed)
                continue;
            const ToolpathBuffers::LineBuffer& buffer = shown_->Lines(t, kind);
            if (buffer.Chunks.empty())
                continue;
            // The tool's colour as the load made it (ToolMaterial).
            const QColor color = Argb(program->Toolpath.ToolSegmentTable[t].ToolMaterial,
                                      kind == kRapidFeed ? s.RapidFeedAlpha : s.WorkFeedAlpha);
            const TLineList& list = program->Toolpath.ToolSegmentTable[t].Lines[kind];
            if (preview && buffer.PreviewCount > 0)
                ListPreview(buffer, list.Segment.front().PtsInSegment, color, machined.Drawn(t, kind));
            else
                ListLines(buffer, list, color, machined.Drawn(t, kind));
        }
    }
}

// One draw call per segment (at most ViewSegmentLength vertices), split in two where the
// machined part ends. A buffer holds whole segments.
void GlScene::ListLines(const ToolpathBuffers::LineBuffer& buffer, const TLineList& list, const QColor& color,
                        int64_t doneVertices)
{
    const QColor done = Machined(color);
    auto chunk = buffer.Chunks.begin();
    for (const TSegment& segment : list.Segment) {
        while (segment.First >= chunk->FirstVertex + chunk->Vertices)
            ++chunk;
        const int64_t first = segment.First;
        const int64_t end = first + segment.Count;
        const int64_t split = std::clamp(doneVertices, first, end);
        if (split > first)
            items_.push_back({chunk->Vao, done, first - chunk->FirstVertex, split - first});
        if (end > split)
            items_.push_back({chunk->Vao, color, split - chunk->FirstVertex, end - split});
    }
}

// The preview's indices in draw calls of at most `perCall`, split where the machined part
// ends: index pair j stands for line j * PreviewStep of the whole list.
void GlScene::ListPreview(const ToolpathBuffers::LineBuffer& buffer, int64_t perCall, const QColor& color,
                          int64_t doneVertices)
{
    const int64_t step = shown_->PreviewStep();
    const int64_t doneLines = (doneVertices / 2 + step - 1) / step;
    const int64_t split = std::min(2 * doneLines, buffer.PreviewCount);
    auto add = [&](const ToolpathBuffers::Chunk& chunk, const QColor& c, int64_t from, int64_t to) {
        for (int64_t first = from; first < to; first += perCall)
            items_.push_back(
                {chunk.Vao, c, first, std::min(perCall, to - first), true, static_cast<GLint>(-chunk.FirstVertex)});
    };
    for (const ToolpathBuffers::Chunk& chunk : buffer.Chunks) {
        // The pairs of the lines inside this buffer.
        const int64_t from = 2 * ((chunk.FirstVertex / 2 + step - 1) / step);
        const int64_t to =
            std::min(buffer.PreviewCount, 2 * (((chunk.FirstVertex + chunk.Vertices) / 2 + step - 1) / step));
        add(chunk, Machined(color), from, std::clamp(split, from, to));
        add(chunk, color, std::clamp(split, from, to), to);
    }
}

// Draws list items for about sliceMs_. The renderer's speed changes with the length of the
// lines on the screen, so the lines go in small groups, each waited for, until the time is up;
// a group may end inside an item (at a line's end), the next slice goes on from there.
void GlScene::DrawSlice()
{
    const int64_t group = verticesPerMs_ > 0
                              ? std::max(kMinGroupVertices, static_cast<int64_t>(verticesPerMs_ * sliceMs_ / 4))
                              : kMinGroupVertices;
    QElapsedTimer clock;
    clock.start();
    flat_->setUniformValue("mvp", workFrame_);
    int64_t drawn = 0;
    // At least one group per call, so that the frame always gets on.
    for (bool first = true; nextItem_ < items_.size() && (first || clock.nsecsElapsed() < sliceMs_ * 1e6);
         first = false) {
        int64_t inGroup = 0;
        while (nextItem_ < items_.size() && inGroup < group) {
            const DrawItem& item = items_[nextItem_];
            // Whole lines only: both counts stay even.
            const int64_t count =
                std::min(item.Count - itemDone_, std::max<int64_t>(2, (group - inGroup) & ~int64_t{1}));
            const int64_t first = item.First + itemDone_;
            flat_->setUniformValue("color", item.Color);
            glBindVertexArray(item.Vao);
            if (item.Indexed)
                glDrawElementsBaseVertex(GL_LINES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                         reinterpret_cast<void*>(first * sizeof(GLuint)), item.BaseVertex);
            else
                glDrawArrays(GL_LINES, static_cast<GLint>(first), static_cast<GLsizei>(count));
            inGroup += count;
            itemDone_ += count;
            if (itemDone_ >= item.Count) {
                ++nextItem_;
                itemDone_ = 0;
            }
        }
        // The time it took the renderer, not only the time to hand the calls over.
        glFinish();
        drawn += inGroup;
    }
    verticesPerMs_ = drawn / std::max(clock.nsecsElapsed() / 1e6, 0.01);
}

// The symbols and the marker stay readable in front of everything. Each symbol sits beside
// its origin, its corner pointing at it, so the marker standing on that origin leaves the
// caption free.
void GlScene::DrawOverlays(const SceneSettings& s, const SceneCamera& camera, const Osy& marker)
{
    glDisable(GL_DEPTH_TEST);
    const QVector3D markerAt = ToVector(marker);
    const double markerSize = FacingSize(markerAt, s.PosWidth * camera.SymbolScale, kMarkerMinPixels, camera);
    if (s.DrawSymbols) {
        textured_->bind();
        textured_->setUniformValue("picture", 0);
        textured_->setUniformValue("alpha", static_cast<float>(s.SymbAlpha));
        for (const auto& [origin, texture] :
             {std::pair{QVector3D(0, 0, 0), mcs_.get()}, std::pair{ToVector(s.RefBodGlob), wcs_.get()}}) {
            const double size = FacingSize(origin, s.SymbWidth * camera.SymbolScale, kSymbolMinPixels, camera);
            const float aside = static_cast<float>((size + markerSize) / 2);
            DrawFacing(origin + (camera.Right + camera.Up) * aside, size, camera, quadVao_, GL_TRIANGLE_STRIP, 4, {},
                       texture);
        }
        flat_->bind();
    }
    DrawFacing(markerAt, markerSize, camera, shapesVao_, GL_TRIANGLE_FAN, kDiscCount, Argb(s.PosColor, s.PosAlpha),
               nullptr);
}

void GlScene::DrawExtents(const SceneSettings& s, const QMatrix4x4& viewProjection)
{
    const NcProgram* program = shown_->Program();
    if (!program || !s.DrawMinMax || !program->Extents.MinMaxValid)
        return;
    const QVector3D min = ToVector(program->Extents.MinWCS);
    const QVector3D max = ToVector(program->Extents.MaxWCS);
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

// However far the camera goes, a symbol stays at least `minPixels` wide on the screen.
double GlScene::FacingSize(const QVector3D& centre, double size, double minPixels, const SceneCamera& camera) const
{
    const double depth = QVector3D::dotProduct(centre - camera.Eye, camera.Forward);
    return std::max(size, minPixels * depth * camera.PixelSpread);
}

void GlScene::DrawFacing(const QVector3D& centre, double size, const SceneCamera& camera, GLuint vao, GLenum mode,
                         GLsizei count, const QColor& color, QOpenGLTexture* texture)
{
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
