#include <cstdio>
#include <string>

#include "cli/command.h"
#include "config/default_config.h"
#include "config/machine_params.h"
#include "config/param_writer.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "nc/gcode_config.h"

namespace mivora::cli {
namespace {

// Prints what the station will use, in the file's own format (CR LF included), so the
// output can also serve as a file: the defaults with the program folder's default.cfg
// loaded over them, or with --gcode the dialect settings of its Gcode.gcfg.
int RunConfig(const CommandLine& line)
{
    InitDefaultCfg();
    std::string text;
    if (line.Has("--gcode")) {
        if (!LoadGcodeConfig())
            std::fprintf(stderr, "%s/%s not loaded, defaults shown\n", RGlob.ProgramDir.c_str(), GcodeConfigFileName);
        text = GcodeConfigText(Config);
    } else {
        if (MachineParamLoad(RGlob.CfgFileName, false) != ParamLoadResult::Loaded)
            std::fprintf(stderr, "%s not loaded, defaults shown\n", MachineParamPath(RGlob.CfgFileName).c_str());
        // Refused values are shown, so the operator learns why a setting did not take.
        for (const std::string& event : TLog::SysLines())
            if (event.find("Err:MachineParam ") != std::string::npos)
                std::fprintf(stderr, "%s\n", event.c_str());
        text = MachineParamText();
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

CommandRegistrar reg("config", "[--gcode]", "print the effective parameter file (or dialect settings)",
                     {{{"--gcode", false}}, 0, 0}, RunConfig);

}  // namespace
}  // namespace mivora::cli
