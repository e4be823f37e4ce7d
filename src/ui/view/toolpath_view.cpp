#include "ui/view/toolpath_view.h"
#include "machine/machine_supervisor.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "nc/gcode_line.h"
#include "nc/program_store.h"
#include "ui/station_dialogs.h"

namespace mivora::ui {
namespace {

constexpr int kPollMs = 100;
constexpr int kSettleMs = 250;
constexpr int kFormZoomMs = 50;  // ZoomTimer's interval until the settings give one
// Vertex bytes copied per step: a millisecond or two even for a software renderer.
constexpr size_t kUploadSliceBytes = size_t{1} << 20;
// Work of a step after which a completed frame waits for the next step to be read back.
constexpr double kReadBackAfterMs = 2;

QSurfaceFormat ViewFormat(int samples)
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setSamples(samples);
    return format;
}

// What the driver offers, asked once with a context of our own.
struct Driver {
    bool Available = false;  // an OpenGL 3.3 core context can be made
    bool Software = false;
};

const Driver& DriverInfo()
{
    static const Driver driver = [] {
        Driver d;
        QOpenGLContext context;
        context.setFormat(ViewFormat(0));
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.create() || context.format().version() < qMakePair(3, 3) ||
            !context.makeCurrent(&surface))
            return d;
        const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
        const std::string name = renderer ? renderer : "";
        context.doneCurrent();
        d.Available = true;
        d.Software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
                     name.find("SwiftShader") != std::string::npos;
        return d;
    }();
    return driver;
}

// Multisampling costs a software renderer several times the frame time, so it is used only
// where the driver runs on a graphics card.
int Samples()
{
    return DriverInfo().Software ? 0 : 4;
}

QVector3D ToVector(const Vec3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

}  // namespace

ToolpathView::ToolpathView(QWidget* parent) : QWidget(parent), uploadSlice_(kUploadSliceBytes)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    connect(&zoomTimer_, &QTimer::timeout, this, &ToolpathView::ZoomTick);
    connect(&pollTimer_, &QTimer::timeout, this, &ToolpathView::Poll);
    settleTimer_.setSingleShot(true);
    settleTimer_.setInterval(kSettleMs);
    connect(&settleTimer_, &QTimer::timeout, this, &ToolpathView::Repaint);
    continueTimer_.setSingleShot(true);
    continueTimer_.setInterval(0);
    // The next slice runs without a repaint; only a completed frame is shown.
    connect(&continueTimer_, &QTimer::timeout, this, [this] {
        if (Step())
            update();
    });
    pollTimer_.start(kPollMs);
    zoomTimer_.setInterval(kFormZoomMs);
}

ToolpathView::~ToolpathView()
{
    if (!MakeCurrent())
        return;
    scene_.Release();
    screen_.reset();
    context_->doneCurrent();
}

bool ToolpathView::MakeCurrent()
{
    if (!context_) {
        // Asking the driver makes a context of its own current: asked before ours is made.
        const int samples = Samples();
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(ViewFormat(0));
        surface_.setFormat(ViewFormat(0));
        surface_.create();
        if (!OpenGlAvailable() || !context_->create() || !context_->makeCurrent(&surface_) ||
            !scene_.Initialize(samples)) {
            TLog::Sys("Err:3D view: OpenGL 3.3 not available");
            return false;
        }
        return true;
    }
    return scene_.Ready() && context_->makeCurrent(&surface_);
}

QString ToolpathView::Renderer()
{
    if (!MakeCurrent())
        return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(context_->functions()->glGetString(GL_RENDERER)));
}

int ToolpathView::SamplesPerPixel() const
{
    return Samples();
}

SceneCamera ToolpathView::Frame() const
{
    SceneCamera frame;
    const double distance = camera_.Distance();
    const double aspect = height() > 0 ? double(width()) / height() : 1.0;
    QMatrix4x4 projection;
    // Near and far follow the distance so a close look and the whole work space both fit.
    projection.perspective(ViewCamera::kFieldOfView, static_cast<float>(aspect), static_cast<float>(distance / 100),
                           static_cast<float>(distance * 20 + 2000));
    QMatrix4x4 view;
    view.lookAt(ToVector(camera_.Eye()), ToVector(camera_.Pivot()), ToVector(camera_.Up()));
    frame.ViewProjection = projection * view;
    frame.Right = ToVector(camera_.Right());
    frame.Up = ToVector(camera_.Up());
    frame.Eye = ToVector(camera_.Eye());
    frame.Forward = ToVector(camera_.Forward());
    frame.PixelSpread = camera_.MmPerPixel(height()) / distance;
    frame.SymbolScale = camera_.SymbolScale();
    return frame;
}

QPointF ToolpathView::ScreenPoint(const Osy& machine) const
{
    const QVector3D ndc = Frame().ViewProjection.map(QVector3D(machine.x, machine.y, machine.z));
    return {(ndc.x() + 1) / 2 * width(), (1 - ndc.y()) / 2 * height()};
}

// One step of the work on the frame: a slice of the upload and of the drawing. The picture
// is read back only when a frame was completed. True when the picture changed.
bool ToolpathView::Step()
{
    const QSize size = this->size() * devicePixelRatio();
    if (size.isEmpty() || !MakeCurrent())
        return false;
    if (!screen_ || screen_->size() != size) {
        screen_ = std::make_unique<QOpenGLFramebufferObject>(size);
        image_ = QImage(size, QImage::Format_RGB32);
        image_.setDevicePixelRatio(devicePixelRatio());
        image_.fill(QColor::fromRgba(settings_.OutLimColor));
        presented_ = 0;
    }
    QElapsedTimer clock;
    clock.start();
    const NcProgram* before = scene_.Uploaded();
    const bool uploading = scene_.Upload(LoadedProgram(), uploadSlice_);
    uploadSum_ += clock.nsecsElapsed() / 1e9;
    if (!uploading) {
        if (scene_.Uploaded() != before)
            uploadSeconds_ = uploadSum_;
        uploadSum_ = 0;
    }
    camera_.BeforeRender(marker_);
    settings_.ReadFrameValues();
    const bool drawn = scene_.Draw(settings_, Frame(), marker_, machined_, Moving(), size) && !uploading;
    const bool fresh = scene_.FrameVersion() != presented_;
    // A frame completed after a slice of drawing is read back at the next step: one step
    // never holds the window thread for both.
    if (fresh && clock.nsecsElapsed() > kReadBackAfterMs * 1e6) {
        frameComplete_ = false;
        continueTimer_.start();
        return false;
    }
    frameComplete_ = drawn;
    if (!frameComplete_)
        continueTimer_.start();
    if (!fresh)
        return false;
    presented_ = scene_.FrameVersion();
    scene_.Present(screen_->handle());
    // Present turned the rows over, so they come top first; BGRA bytes are the image's own layout.
    context_->functions()->glReadPixels(0, 0, size.width(), size.height(), GL_BGRA, GL_UNSIGNED_BYTE, image_.bits());
    return true;
}

void ToolpathView::paintEvent(QPaintEvent*)
{
    // A frame under way goes on from its timer; a paint meanwhile (another window uncovering
    // the view, say) shows the last picture and adds no drawing of its own.
    if (!continueTimer_.isActive())
        Step();
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

QImage ToolpathView::Grab()
{
    Step();
    return image_.copy();
}

void ToolpathView::Repaint()
{
    frameComplete_ = false;
    update();
}

void ToolpathView::SetDirection(ViewDirection direction)
{
    camera_.SetDirection(direction);
    emit DirectionChanged(direction);
    Repaint();
}

void ToolpathView::ZoomToLimits()
{
    camera_.ZoomToLimits(Limity);
    Repaint();
}

// The centre of the extents box in machine coordinates (ViewMinmaxCube1's position).
void ToolpathView::ZoomToProgram()
{
    const std::shared_ptr<const NcProgram> program = LoadedProgram();
    if (program && program->Extents.MinMaxValid) {
        const Osy& min = program->Extents.MinWCS;
        const Osy& max = program->Extents.MaxWCS;
        const Osy& o = RGlob.RefBodGlob;
        camera_.ZoomToProgram({(max.x - min.x) / 2.0 + (o.x + min.x), (max.y - min.y) / 2.0 + (o.y + min.y),
                               (max.z - min.z) / 2.0 + (o.z + min.z)});
    }
    Repaint();
}

void ToolpathView::ZoomPress(bool in)
{
    camera_.ZoomPress(in);
    StartZoomTimer();
}

void ToolpathView::ZoomRelease()
{
    camera_.ZoomRelease();
    if (!camera_.TimerWanted())
        zoomTimer_.stop();
}

void ToolpathView::SetFollow(bool on)
{
    camera_.SetFollow(on);
    emit FollowChanged(on);
    Repaint();
}

// A moving machine repaints the view many times a second: previews too, until it stops.
void ToolpathView::SetMarker(const Osy& pos)
{
    if (pos == marker_)
        return;
    marker_ = pos;
    CameraMoved();
}

void ToolpathView::ApplyViewCfg()
{
    settings_ = SceneSettings::FromMachine();
    zoomTimer_.setInterval(RGlob.ZoomTimInterval > 0 ? RGlob.ZoomTimInterval : kFormZoomMs);
    Repaint();
}

void ToolpathView::CameraMoved()
{
    settleTimer_.start();
    Repaint();
}

void ToolpathView::StartZoomTimer()
{
    if (!zoomTimer_.isActive())
        zoomTimer_.start();
}

void ToolpathView::ZoomTick()
{
    if (!camera_.TimerTick(RGlob.ZoominRatio))
        zoomTimer_.stop();
    CameraMoved();
}

void ToolpathView::Poll()
{
    const std::shared_ptr<const NcProgram> program = LoadedProgram();
    if (scene_.Ready() && program.get() != scene_.Uploaded())
        Repaint();
    if (!Supervisor().CycleActive()) {
        if (machined_.Active()) {
            machined_.Clear();
            Repaint();
        }
        return;
    }
    if (!machined_.Active() && program) {
        // The records are the loaded program's, held apart so a reload cannot pull them away.
        machined_.Reset(std::shared_ptr<const TGcodeData>(program, &program->GcodeData),
                        ToolpathSettings::FromMachine());
    }
    if (machined_.Follow(GcodeListout.Load()))
        Repaint();
}

void ToolpathView::mousePressEvent(QMouseEvent* event)
{
    camera_.MouseDown(event->position().x(), event->position().y());
}

void ToolpathView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (event->buttons() & Qt::LeftButton) {
        camera_.RotateDrag(p.x(), p.y());
        StartZoomTimer();
    } else if (event->buttons() & Qt::RightButton) {
        camera_.PanDrag(p.x(), p.y(), height());
        CameraMoved();
    }
}

void ToolpathView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    camera_.Wheel(delta, RGlob.WheelCheck, RGlob.ZoominRatio);
    CameraMoved();
}

bool ToolpathView::OpenGlAvailable()
{
    return DriverInfo().Available;
}

// Without OpenGL 3.3 the station still runs: the centre says why it shows no paths.
QWidget* CreateToolpathView(QWidget* parent)
{
    if (ToolpathView::OpenGlAvailable())
        return new ToolpathView(parent);
    TLog::Sys("Err:3D view: OpenGL 3.3 not available");
    auto* label = new QLabel(QString::fromUtf8("3D zobrazení není k dispozici (chybí OpenGL 3.3)"), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName("Viewport3D");
    return label;
}

}  // namespace mivora::ui
