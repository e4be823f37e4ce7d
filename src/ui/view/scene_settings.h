#pragma once
// What the 3D view draws besides the camera and the program. Most of it is pushed by
// ApplyViewCfg (colours, sizes, the work space); the layers shown, the rapids, the extents
// box and the work origin are read again for every frame. Window thread.
#include <array>
#include <cstdint>

#include "core/machine_types.h"

namespace mivora {

struct SceneSettings {
    uint32_t OutLimColor = 0xFF696969;  // ARGB: background outside the work space, dim grey until configured
    uint32_t BackColor = 0;             // the floor of the work space
    uint32_t Lim3DColor = 0;
    uint32_t MinMaxColor = 0;
    uint32_t PosColor = 0;
    double MinmaxAlpha = 1;
    float MinMaxWidth = 0;
    double PosAlpha = 1;
    int32_t PosWidth = 0;
    double SymbAlpha = 1;
    int32_t SymbWidth = 0;
    bool DrawLim3d = false;
    bool DrawSymbols = false;
    Osy Limity;
    // Read for every frame.
    double RapidFeedAlpha = 1;
    double WorkFeedAlpha = 1;
    bool DrawMinMax = false;
    bool DrawRapidFeed = false;
    Osy RefBodGlob;  // DummyRefPt
    std::array<bool, 65> LayerShown{};

    bool operator==(const SceneSettings&) const = default;

    // ApplyViewCfg: everything from the machine model.
    static SceneSettings FromMachine();
    // Before a frame: the values read for every frame.
    void ReadFrameValues();
};

}  // namespace mivora
