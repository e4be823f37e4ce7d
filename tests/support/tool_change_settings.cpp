/*
 * Writes fixed sensor and tool-place values straight into the global RGlob, where they stay until
 * something overwrites them.
 */
#include "support/tool_change_settings.h"

#include "core/machine_state.h"

namespace mivora::test {

void UseFixedSensorAndToolPlaces(bool measureAtOnce)
{
    RSens& s = RGlob.PevnySens;
    s.Use = true;
    s.AutoMea = measureAtOnce;
    s.AutoPos = true;
    s.AskAutoPos = false;
    s.Tlac = false;
    s.Thick = 0.0;
    s.Vsens = 10.0;
    s.UsePos = {true, true, true};
    s.Start = {150.0f, 100.0f, 0.0f};
    RGlob.Vymena.UseTCPos = {true, true, false};
    // Places are indexed by tool number, so slot 0 is left as it was.
    RGlob.Vymena.PosTool[1] = {20.0f, 30.0f, 0.0f};
    RGlob.Vymena.PosTool[2] = {40.0f, 30.0f, 0.0f};
}

}  // namespace mivora::test
