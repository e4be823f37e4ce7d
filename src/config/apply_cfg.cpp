/*
 * Derives what the windows show from the global settings and hands it to whoever has registered.
 * MakeViewCfg and MakeGuiCfg only read the settings and return a fresh structure, which
 * ApplyViewCfg and ApplyGuiCfg pass to the receiver in their slot. The one setting changed here is
 * the rapid feed, which ClampRapidFeed lowers where needed.
 */
#include "config/apply_cfg.h"

#include <cmath>

#include "core/conversions.h"
#include "core/machine_state.h"

namespace mivora {

namespace {

std::function<void(const ViewCfg&)>& ViewReceiver()
{
    // One slot that the setter and ApplyViewCfg share; it starts empty, so applying before a
    // window has registered does nothing.
    static std::function<void(const ViewCfg&)> receiver;
    return receiver;
}

std::function<void(const GuiCfg&)>& GuiReceiver()
{
    static std::function<void(const GuiCfg&)> receiver;
    return receiver;
}

const char* ComTypeName(uint8_t type)
{
    static const char* const names[] = {"RS232", "USB", "BT", "WIFI"};
    // The type indexes the names directly, so their order must match the numbers kept in ComType.
    return type < 4 ? names[type] : "Neznámé";
}

int32_t PanelWidth(const Rpanel& panel)
{
    return panel.IcoOnly ? panel.IcoWidth : panel.FullWidth;
}

}  // namespace

ViewCfg MakeViewCfg()
{
    ViewCfg v;
    v.viewportColor = ColorToAlpha(RGlob.OutLimColor);
    v.limitBoxColor = ColorToAlpha(RGlob.Lim3DColor);
    v.limitBoxSize[0] = Limity.x;
    v.limitBoxSize[1] = Limity.y;
    v.limitBoxSize[2] = Limity.z;
    // The box spans from the machine's zero to the limits, so its centre is half of each limit; a
    // Z limit of -80 puts it at -40.
    v.limitBoxCentre[0] = Limity.x / 2;
    v.limitBoxCentre[1] = Limity.y / 2;
    v.limitBoxCentre[2] = Limity.z / 2;
    v.limitBoxVisible = RGlob.DrawLim3d;
    v.extentsColor = ColorToAlpha(RGlob.MinMaxColor);
    v.extentsAlpha = RGlob.MinmaxAlpha;
    v.limitAreaColor = ColorToAlpha(RGlob.BackColor);
    v.positionColor = ColorToAlpha(RGlob.PosColor);
    v.positionAlpha = RGlob.PosAlpha;
    v.positionSize = RGlob.PosWidth;
    v.symbolSize = RGlob.SymbWidth;
    v.symbolAlpha = RGlob.SymbAlpha;
    v.symbolsVisible = RGlob.DrawSymbols;
    v.limitPlaneSize[0] = Limity.x;
    v.limitPlaneSize[1] = Limity.y;
    v.limitPlaneCentre[0] = Limity.x / 2;
    v.limitPlaneCentre[1] = Limity.y / 2;
    v.limitPlaneCentre[2] = Limity.z;
    return v;
}

GuiCfg MakeGuiCfg()
{
    GuiCfg g;
    g.comTypeName = ComTypeName(ComType);
    g.zoomTimer = RGlob.ZoomTimInterval;
    g.portUpdateTimer = RGlob.PUpdtTimInterval;
    g.intTimer = RGlob.IntTimInterval;
    g.errBlinkTimer = RGlob.ErrTimInterval;
    g.cycleTimer = RGlob.CycleTiminterval;
    g.posTimer = RGlob.PosTimInterval;
    g.viewPanelWidth = PanelWidth(RGlob.PanelView);
    g.mainPanelWidth = PanelWidth(RGlob.PanelMain);
    g.statusPanelHeight = RGlob.PanelTopHeight;
    // The setting covers both position panels: 100 gives each a height of 50 and a font size of
    // 45.
    g.positionPanelHeight = RGlob.PanelPosHeight / 2;
    g.positionFontSize = RGlob.PanelPosHeight / 2 - 5;
    g.buttonRowHeight = RGlob.PanelBtnsHeight;
    g.styleFile = RGlob.MivoraStyle.Name + ".style";
    g.jogSensorEnabled = RGlob.PohybSens.Use;
    return g;
}

// With axis maxima of 30 and 40 mm/s the bound is 50, so a rapid feed of 60 becomes 50 and one of
// 45 stays. Z takes no part.
void ClampRapidFeed()
{
    const double vx = VMax.x;
    const double vy = VMax.y;
    const double xy = std::sqrt(vx * vx + vy * vy);
    if (xy < RGlob.SpolparObr.Rychloposuv)
        RGlob.SpolparObr.Rychloposuv = xy;
}

void SetViewCfgReceiver(std::function<void(const ViewCfg&)> receiver)
{
    ViewReceiver() = std::move(receiver);
}

void SetGuiCfgReceiver(std::function<void(const GuiCfg&)> receiver)
{
    GuiReceiver() = std::move(receiver);
}

void ApplyViewCfg()
{
    if (ViewReceiver())
        ViewReceiver()(MakeViewCfg());
}

void ApplyGuiCfg()
{
    if (GuiReceiver())
        GuiReceiver()(MakeGuiCfg());
    // Outside the receiver test, so the clamp also applies when no window is registered.
    ClampRapidFeed();
}

}  // namespace mivora
