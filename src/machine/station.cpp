/*
 * Prepares the shared settings and run-time state, then tests a loaded program's extents against
 * the machine's travel. Defaults must be in place before the stored settings are loaded, and the
 * limit check relies on the travel and work origin held in the globals. Its verdict goes both to
 * the shared status and to the returned hint.
 */
#include "machine/station.h"

#include <mutex>

#include "config/default_config.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/geometry.h"
#include "core/machine_state.h"
#include "core/message_texts.h"
#include "nc/gcode_config.h"
#include "nc/program_store.h"

namespace mivora {

void StationCreate()
{
    RegisterLoaderDefaults();
    InitDefaultCfg();
    static std::once_flag texts;
    std::call_once(texts, InitCzech);
}

StationSettings StationLoadSettings()
{
    StationSettings loaded;
    // Neither load result stops the sequence: the resets below run even when a file was not read,
    // and the caller judges the outcome from the returned struct.
    loaded.params = MachineParamLoad(RGlob.CfgFileName, false);
    loaded.gcode = LoadGcodeConfig();
    // A load runs this itself; without a parameter file the defaults would leave the
    // lowest steps per millimetre at 0 and every feed would be sent as speed 0.
    UpdateDerivedMotion();
    ClearOperatorRequests();
    CommFailure = false;
    MulPosuv = 1.0;
    MulOtacky = 1.0;
    Vreteno.LastDir = 5;
    return loaded;
}

std::string WorkSpaceCheck()
{
    // This early return leaves MinMaxStatus at its previous value.
    if (RStatus.DataStatus != 2)
        return {};
    const Osy lo = OsyAdd(RGlob.MinWCS, RGlob.RefBodGlob);
    const Osy hi = OsyAdd(RGlob.MaxWCS, RGlob.RefBodGlob);
    // The tolerance applies only at the zero end; the far limit is compared exactly. X and Y run
    // from 0 up to Limity, Z from 0 down to it. With origin X 10 and program minimum -10.5, lo.x
    // is -0.5 and fails.
    constexpr double e = 0.000001;
    const struct {
        bool failed;
        const char* log;
    } checks[] = {
        {lo.x < -e || lo.x > Limity.x, "Err:Lim.MinX exceeded"},
        {hi.x < -e || hi.x > Limity.x, "Err:Lim.MaxX exceeded"},
        {lo.y < -e || lo.y > Limity.y, "Err:Lim.MinY exceeded"},
        {hi.y < -e || hi.y > Limity.y, "Err:Lim.MaxY exceeded"},
        {lo.z > e || lo.z < Limity.z, "Err:Lim.MinZ exceeded"},
        {hi.z > e || hi.z < Limity.z, "Err:Lim.MaxZ exceeded"},
    };
    bool ok = true;
    for (const auto& check : checks)
        if (check.failed) {
            TLog::Sys(check.log);
            ok = false;
        }
    RStatus.MinMaxStatus = ok ? 2 : 0;

    const auto range = [](float min, float max) { return FormatCoord3(min) + " - " + FormatCoord3(max); };
    return "WCS:\r\nX=" + range(RGlob.MinWCS.x, RGlob.MaxWCS.x) + "\r\nY=" + range(RGlob.MinWCS.y, RGlob.MaxWCS.y) +
           "\r\nZ=" + range(RGlob.MinWCS.z, RGlob.MaxWCS.z) + "\r\n\r\nMCS:\r\nX=" + range(lo.x, hi.x) +
           "\r\nY=" + range(lo.y, hi.y) + "\r\nZ=" + range(lo.z, hi.z);
}

}  // namespace mivora
