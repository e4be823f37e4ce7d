#pragma once
// The first steps of every run, before any window or command: the event log starts and
// says which program in which folder runs.
#include <string>

#include "core/program_dir.h"

namespace mivora {

// Sizes the system log to 100 entries, sets RGlob.ProgramDir, the unit identification
// "00000000" and both log save-policy bytes 0, then logs "FirstEntry" (immediate saving
// on), "Sys:" + the version line + " (" + folder + ")" and "Sys:System init Start".
void StartProgram(const std::string& programDir);

// The same for the folder FindProgramDir chose, then says why that folder, what making
// it did and whether its machine settings are still the shipped defaults. A folder that
// cannot be made is also told on standard error: the log may have nowhere to go.
void StartProgram(const ProgramDirStart& folder);

// The start-up's own connection and referencing are left to the operator while the
// program folder is not yet configured.
bool StartupMayUseMachine();

// What the operator is told at start-up in a folder that is not yet configured.
std::string NotConfiguredText(const std::string& programDir);

}  // namespace mivora
