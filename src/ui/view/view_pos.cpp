/*
 * Turns a machine position into label texts and shows them together with the view's marker. Draw
 * passes the position to DrawHere on the thread this object lives in; DrawHere has
 * MakePositionTexts format everything and then updates what is attached. Labels and view are held
 * in QPointer, so a destroyed widget reads as null and is skipped.
 */
#include "ui/view/view_pos.h"
#include "machine/machine_supervisor.h"

#include <QLabel>
#include <QThread>

#include "core/format.h"
#include "core/geometry.h"
#include "core/machine_state.h"
#include "ui/view/toolpath_view.h"

namespace mivora {
namespace {

std::array<float, 3> Components(const Osy& p)
{
    return {p.x, p.y, p.z};
}

// A null label is skipped singly; the other axes are still written.
void SetTexts(const std::array<QPointer<QLabel>, 3>& labels, const std::array<std::string, 3>& texts)
{
    for (size_t a = 0; a < 3; ++a)
        if (labels[a])
            labels[a]->setText(QString::fromStdString(texts[a]));
}

}  // namespace

// With pos.x 12, origin.x 10 and tmpRefBod.x 5, X is 12 in Mcs, 2 in Wcs, and 7 in Jog, or 12
// there when jogMcs is set.
PositionTexts MakePositionTexts(const Osy& pos, const Osy& origin, const Osy& tmpRefBod, bool jogMcs)
{
    static constexpr std::array<char, 3> kAxis = {'X', 'Y', 'Z'};
    const auto machine = Components(pos);
    const auto work = Components(OsySub(pos, origin));
    const auto jog = Components(jogMcs ? pos : OsySub(pos, tmpRefBod));
    PositionTexts t;
    for (size_t a = 0; a < 3; ++a) {
        t.Mcs[a] = kAxis[a] + FormatCoord3(machine[a]);
        t.Wcs[a] = kAxis[a] + FormatCoord3(work[a]);
        t.Jog[a] = FormatCoord3(jog[a]);
    }
    t.SensorZ = FormatCoord3(pos.z);
    return t;
}

namespace ui {
namespace {

TViewPos* instance = nullptr;

}  // namespace

// The newest object becomes the instance; the destructor clears the pointer only if it still names
// the object being destroyed.
TViewPos::TViewPos(QObject* parent) : QObject(parent)
{
    instance = this;
}

TViewPos::~TViewPos()
{
    if (instance == this)
        instance = nullptr;
}

TViewPos* TViewPos::Instance()
{
    return instance;
}

void TViewPos::SetView(ToolpathView* view)
{
    view_ = view;
}

void TViewPos::SetMcsLabels(const std::array<QLabel*, 3>& labels)
{
    for (size_t a = 0; a < 3; ++a)
        mcs_[a] = labels[a];
}

void TViewPos::SetWcsLabels(const std::array<QLabel*, 3>& labels)
{
    for (size_t a = 0; a < 3; ++a)
        wcs_[a] = labels[a];
}

void TViewPos::SetJogLabels(const std::array<QLabel*, 3>& labels, std::function<bool()> jogMcs)
{
    for (size_t a = 0; a < 3; ++a)
        jog_[a] = labels[a];
    jogMcs_ = std::move(jogMcs);
}

void TViewPos::Draw(const Osy& pos)
{
    // From another thread the position is copied into a queued call and Draw returns without
    // waiting for the drawing.
    if (QThread::currentThread() == thread())
        DrawHere(pos);
    else
        QMetaObject::invokeMethod(
            this, [this, pos] { DrawHere(pos); }, Qt::QueuedConnection);
}

void TViewPos::DrawHere(const Osy& pos)
{
    SavedPos = pos;
    // With no jogMcs_ function set, the jog texts are relative to TmpRefBod.
    const PositionTexts texts = MakePositionTexts(pos, RGlob.RefBodGlob, RGlob.TmpRefBod, jogMcs_ && jogMcs_());
    SetTexts(mcs_, texts.Mcs);
    SetTexts(wcs_, texts.Wcs);
    if (view_)
        view_->SetMarker(pos);
    // The live panel decides which dialog's labels are written; for other panel numbers the jog
    // and sensor labels keep their text.
    const int32_t panel = Supervisor().LivePanel();
    if (panel == 2)
        SetTexts(jog_, texts.Jog);
    else if (panel == 26 && sensor_)
        sensor_->setText(QString::fromStdString(texts.SensorZ));
}

}  // namespace ui
}  // namespace mivora
