#pragma once
// The station brought up as the main window brings it up, for every front end: the
// window and the headless mivora-cli share these steps.
#include <string>

#include "config/machine_params.h"

namespace mivora {

// What the creation of the main window sets up: every default, the message texts and
// the loader's part of the defaults. Once per process; later calls only reset defaults.
void StationCreate();

struct StationSettings {
    ParamLoadResult params = ParamLoadResult::Missing;  // the machine parameter file
    bool gcode = false;                                 // Gcode.gcfg was read
};

// What the first showing of the main window loads and resets before it connects: the
// parameter file, the dialect settings, the derived motion values and the run-time
// requests, with the spindle taken as stopped.
StationSettings StationLoadSettings();

// The work-space limit check run after a load, after the origin is set and after the
// configuration is applied: the program's extents moved by the work origin must lie in
// the machine's travel. Sets MinMaxStatus, logs each failed limit, and returns the hint
// of the limits indicator (empty when no program is loaded).
std::string WorkSpaceCheck();

}  // namespace mivora
