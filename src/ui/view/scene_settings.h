#pragma once
// What one frame of the 3D view draws besides the camera: the settings of the view, the
// work space, the work origin, the marker and the layers, read from the machine model on
// the window thread.
#include <array>
#include <cstdint>

#include "core/machine_types.h"

namespace mivora {

struct SceneSettings {
    uint32_t OutLimColor = 0;  // ARGB: background outside the work space
    uint32_t BackColor = 0;    // the floor of the work space
    uint32_t Lim3DColor = 0;
    uint32_t MinMaxColor = 0;
    uint32_t PosColor = 0;
    double MinmaxAlpha = 1;
    float MinMaxWidth = 0;
    double PosAlpha = 1;
    int32_t PosWidth = 0;
    double SymbAlpha = 1;
    int32_t SymbWidth = 0;
    double RapidFeedAlpha = 1;
    double WorkFeedAlpha = 1;
    bool DrawLim3d = false;
    bool DrawMinMax = false;
    bool DrawSymbols = false;
    bool DrawRapidFeed = false;
    Osy Limity;
    Osy RefBodGlob;  // DummyRefPt
    std::array<bool, 65> LayerShown{};
    std::array<uint32_t, 65> LayerColor{};  // ARGB

    static SceneSettings FromMachine();
};

}  // namespace mivora
