/*
 * Copies the 3D view's colours, sizes and visibility flags out of the machine's global record,
 * with one full read that ends by calling the smaller read repeated for each frame.
 */
#include "ui/view/scene_settings.h"

#include "core/conversions.h"
#include "core/machine_state.h"

namespace mivora {

SceneSettings SceneSettings::FromMachine()
{
    const RGlobRecord& g = RGlob;
    SceneSettings s;
    s.OutLimColor = ColorToAlpha(g.OutLimColor);
    s.BackColor = ColorToAlpha(g.BackColor);
    s.Lim3DColor = ColorToAlpha(g.Lim3DColor);
    s.MinMaxColor = ColorToAlpha(g.MinMaxColor);
    s.PosColor = ColorToAlpha(g.PosColor);
    s.MinmaxAlpha = g.MinmaxAlpha;
    s.MinMaxWidth = g.MinMaxWidth;
    s.PosAlpha = g.PosAlpha;
    s.PosWidth = g.PosWidth;
    s.SymbAlpha = g.SymbAlpha;
    s.SymbWidth = g.SymbWidth;
    s.DrawLim3d = g.DrawLim3d;
    s.DrawSymbols = g.DrawSymbols;
    // Qualified, because a plain Limity here would name the struct's own member.
    s.Limity = mivora::Limity;
    s.ReadFrameValues();
    return s;
}

void SceneSettings::ReadFrameValues()
{
    const RGlobRecord& g = RGlob;
    RapidFeedAlpha = g.RapidFeedAlpha;
    WorkFeedAlpha = g.WorkFeedAlpha;
    DrawMinMax = g.DrawMinMax;
    DrawRapidFeed = g.DrawRapidFeed;
    RefBodGlob = g.RefBodGlob;
    // Tools count from 1, so LayerShown[0] keeps its initial false.
    for (int t = 1; t <= 64; ++t)
        LayerShown[t] = g.TabLayer[t].Show;
}

}  // namespace mivora
