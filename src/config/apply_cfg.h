#pragma once
// Pushing the confirmed settings to the windows. The configuration computes what the
// 3D view and the window layout get; the windows register to receive it. Both run after
// the parameter file is loaded at start-up and whenever the configuration dialog is
// confirmed.
#include <cstdint>
#include <functional>
#include <string>

namespace mivora {

// The 3D view's scene settings; colours opaque ARGB.
struct ViewCfg {
    uint32_t viewportColor = 0;  // OutLimColor
    uint32_t limitBoxColor = 0;  // Lim3DColor
    float limitBoxSize[3] = {};
    float limitBoxCentre[3] = {};
    bool limitBoxVisible = false;
    uint32_t extentsColor = 0;
    double extentsAlpha = 0;
    uint32_t limitAreaColor = 0;  // BackColor
    uint32_t positionColor = 0;
    double positionAlpha = 0;
    int32_t positionSize = 0;  // width and height, depth 0
    int32_t symbolSize = 0;
    double symbolAlpha = 0;
    bool symbolsVisible = false;
    float limitPlaneSize[2] = {};
    float limitPlaneCentre[3] = {};  // at height Limity.z
};

// The window layout and timers.
struct GuiCfg {
    std::string comTypeName;  // "RS232", "USB", "BT", "WIFI"
    int32_t zoomTimer = 0, portUpdateTimer = 0, intTimer = 0, errBlinkTimer = 0, cycleTimer = 0, posTimer = 0;
    int32_t viewPanelWidth = 0;
    int32_t mainPanelWidth = 0;
    int32_t statusPanelHeight = 0;
    int32_t positionPanelHeight = 0;  // each of the two
    int32_t positionFontSize = 0;
    int32_t buttonRowHeight = 0;  // every dialog's OK/Cancel/Help row
    std::string styleFile;        // MivoraStyle.Name + ".style"
    bool jogSensorEnabled = false;
};

ViewCfg MakeViewCfg();
GuiCfg MakeGuiCfg();

// The rapid feed never exceeds the XY vector of the axis maxima.
void ClampRapidFeed();

// Registers a window's receiver (replacing the previous one of the same slot); an empty
// function removes it.
void SetViewCfgReceiver(std::function<void(const ViewCfg&)> receiver);
void SetGuiCfgReceiver(std::function<void(const GuiCfg&)> receiver);

// Hand the settings to the receiver. ApplyGuiCfg clamps the rapid feed last.
void ApplyViewCfg();
void ApplyGuiCfg();

}  // namespace mivora
