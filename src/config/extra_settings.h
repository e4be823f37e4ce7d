#pragma once
// Machine parameters that the station added to the parameter file beyond the model's own
// variables. They are kept in the "[Other]" section after the timing values, so files of
// older versions load with the defaults for them.

namespace mivora {

// Write the diagnostic dump files at every NC program load (key DumpFiles, default on).
// They cost far more than the load itself on large programs.
extern bool DumpFiles;

}  // namespace mivora
