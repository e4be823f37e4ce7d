// The column of view buttons (PanelView): three viewing directions in one group, zoom to
// the program and to the limits, zoom in and out while held, and follow the tool.
#include <QButtonGroup>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/machine_state.h"
#include "ui/station_dialogs.h"
#include "ui/view/toolpath_view.h"

namespace mivora::ui {
namespace {

// Floor for the configured height: a BtnHeight of 30 still gives 48, one of 60 gives 60.
constexpr int kMinButtonHeight = 48;

// Appends a button to the panel's layout, so the panel must already have one and the order of
// calls is the order on the screen. The panel owns the button. The object name is the control's
// fixed identifier, independent of the caption.
QPushButton* AddButton(QWidget* panel, const char* name, const QString& caption, bool checkable)
{
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(name);
    button->setCheckable(checkable);
    button->setMinimumHeight(std::max(RGlob.BtnHeight, kMinButtonHeight));
    // A click must not take the keyboard focus away from the widget that holds it.
    button->setFocusPolicy(Qt::NoFocus);
    panel->layout()->addWidget(button);
    return button;
}

}  // namespace

// The column is built in full even when viewWidget is not a ToolpathView, such as the label shown
// without OpenGL; its buttons then stay unconnected. The returned panel belongs to parent.
QWidget* CreateViewButtons(QWidget* parent, QWidget* viewWidget)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName("PanelView");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = qobject_cast<ToolpathView*>(viewWidget);

    auto* directions = new QButtonGroup(panel);
    directions->setExclusive(true);
    const struct {
        const char* name;
        const char* caption;
        ViewDirection direction;
    } kDirections[] = {{"SbtnViewTop", "Shora", ViewDirection::Top},
                       {"SbtnViewLeft", "Z boku", ViewDirection::Left},
                       {"SbtnViewFront", "Zepředu", ViewDirection::Front}};
    for (const auto& d : kDirections) {
        QPushButton* button = AddButton(panel, d.name, QString::fromUtf8(d.caption), true);
        // The group id is the enum value, which lets the code below find a button from a
        // direction. A new ViewDirection therefore needs an entry in kDirections, or the lookup
        // returns null.
        directions->addButton(button, static_cast<int>(d.direction));
        if (view)
            QObject::connect(button, &QPushButton::clicked, view, [view, d] { view->SetDirection(d.direction); });
    }
    QPushButton* zoomObj = AddButton(panel, "SbtnViewZoomObj", "Objekty", false);
    QPushButton* zoomLim = AddButton(panel, "SbtnViewZoomLim", "Limity", false);
    QPushButton* zoomIn = AddButton(panel, "SbtnViewZoomIn", QString::fromUtf8("Přiblížit"), false);
    QPushButton* zoomOut = AddButton(panel, "SbtnViewZoomOut", QString::fromUtf8("Oddálit"), false);
    QPushButton* tool = AddButton(panel, "SbtnViewTool", QString::fromUtf8("Nástroj"), true);
    layout->addStretch(1);
    if (!view)
        return panel;

    // The view may already have a direction; the signal below reports later changes, so the
    // starting one is read here.
    directions->button(static_cast<int>(view->Camera().Direction()))->setChecked(true);
    // setChecked does not emit clicked, so a direction reported by the view marks its button
    // without calling SetDirection again.
    QObject::connect(view, &ToolpathView::DirectionChanged, directions,
                     [directions](ViewDirection d) { directions->button(static_cast<int>(d))->setChecked(true); });
    QObject::connect(zoomObj, &QPushButton::clicked, view, &ToolpathView::ZoomToProgram);
    QObject::connect(zoomLim, &QPushButton::clicked, view, &ToolpathView::ZoomToLimits);
    // Zooming lasts from press to release, hence these two signals instead of clicked.
    QObject::connect(zoomIn, &QPushButton::pressed, view, [view] { view->ZoomPress(true); });
    QObject::connect(zoomOut, &QPushButton::pressed, view, [view] { view->ZoomPress(false); });
    QObject::connect(zoomIn, &QPushButton::released, view, &ToolpathView::ZoomRelease);
    QObject::connect(zoomOut, &QPushButton::released, view, &ToolpathView::ZoomRelease);
    QObject::connect(tool, &QPushButton::toggled, view, &ToolpathView::SetFollow);
    // Setting the button emits toggled, which calls SetFollow with the same value; the comparison
    // leaves a button that already agrees alone.
    QObject::connect(view, &ToolpathView::FollowChanged, tool, [tool](bool on) {
        if (tool->isChecked() != on)
            tool->setChecked(on);
    });
    return panel;
}

}  // namespace mivora::ui
