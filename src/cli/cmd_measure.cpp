#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/command.h"
#include "cli/machine_session.h"
#include "config/machine_params.h"
#include "core/conversions.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/ui_bridge.h"
#include "machine/measurement_dialog_model.h"
#include "machine/measurement_state.h"

namespace mivora::cli {
namespace {

// Measures the tool on the movable (1) or fixed (2) sensor and prints the result: the
// new Z origin for the movable sensor, the tool's Z reading for the fixed one. With
// --set-origin a movable-sensor result becomes the work origin Z (saved in the parameter
// file); --no-button measures without waiting for the sensor's start button. Exit code 0 measured,
// 1 failed, 2 bad arguments, 3 no unit.
int RunMeasure(const CommandLine& line)
{
    const std::string& sensor = line.Plain()[0];
    const int type = sensor == "1" ? 1 : sensor == "2" ? 2 : 0;
    if (type == 0)
        return UsageError("measure", "sensor 1 or 2 expected, not \"" + sensor + "\"");
    if (!ConnectMachine())
        return 3;
    // Without an operator at the sensor nobody presses its start button.
    if (line.Has("--no-button"))
        RGlob.PohybSens.Tlac = RGlob.PevnySens.Tlac = false;
    TSenzorDialog dialog(HeadlessUiBridge());
    dialog.SenzorSelect(type);
    dialog.FormShow();
    bool halted = false;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(RGlob.StatTimInterval > 0 ? RGlob.StatTimInterval : 50));
        HaltOnStopSignal(dialog, halted);
        dialog.TimerTick();
    } while (dialog.Running());
    dialog.TimerTick();
    std::printf("%s\n", dialog.View().State.c_str());
    if (!SenzorMereniOk)
        return 1;
    const double result = SenzorMeaResult.Load().z;
    std::printf("%s: %s\n", dialog.View().NewCaption.c_str(), TrimBlanks(FormatCoord3(result)).c_str());
    if (type == 1 && line.Has("--set-origin")) {
        RGlob.RefBodGlob.z = static_cast<float>(result);
        if (!MachineParamSave(RGlob.CfgFileName)) {
            std::fprintf(stderr, "%s: nelze uložit\n", RGlob.CfgFileName.c_str());
            return 1;
        }
        std::printf("RefPointZ=%s\n", TrimBlanks(FormatCoord3(result)).c_str());
    }
    return 0;
}

CommandRegistrar reg("measure", "1|2 [--no-button] [--set-origin]",
                     "measure the tool on the movable (1) or fixed (2) sensor",
                     {{{"--no-button", false}, {"--set-origin", false}}, 1, 1}, RunMeasure);

}  // namespace
}  // namespace mivora::cli
