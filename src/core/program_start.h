#pragma once
// The first steps of every run, before any window or command: the event log starts and
// says which program in which folder runs.
#include <string>

namespace mivora {

// Sizes the system log to 100 entries, sets RGlob.ProgramDir, the unit identification
// "00000000" and both log save-policy bytes 0, then logs "FirstEntry" (immediate saving
// on), "Sys:" + the version line + " (" + folder + ")" and "Sys:System init Start".
void StartProgram(const std::string& programDir);

}  // namespace mivora
