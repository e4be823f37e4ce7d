#pragma once
#include <string>
// Machine parameters that the station added to the parameter file beyond the model's own
// variables. They are kept in the "[Other]" section after the timing values, so files of
// older versions load with the defaults for them.

namespace mivora {

// Write the diagnostic dump files at every NC program load (key DumpFiles, default on).
// They cost far more than the load itself on large programs.
extern bool DumpFiles;

// The version-information address of the update check: a plain text file on the maker's
// server holding the newest version number (key UpdateUrl). The file reads it lower-cased.
extern std::string UpdateUrl;
inline constexpr const char* kDefaultUpdateUrl = "http://www.mivora.cz/update/verze.txt";

// The operator's time for one manual tool change, seconds, as the machining-time estimate
// counts it (key ToolChangeTime).
extern double ToolChangeTime;
inline constexpr double kDefaultToolChangeTime = 60.0;

}  // namespace mivora
