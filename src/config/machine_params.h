#pragma once
// The machine parameter file (default.cfg in the program folder): the configuration of the
// machine and of the operator interface, and the work origin, kept between runs.
#include <string>

namespace mivora {

// ProgramDir/FileName.
std::string MachineParamPath(const std::string& FileName);

// Writes the whole parameter file ProgramDir/FileName for the current state. The old file
// is replaced only by a complete new one; when that fails it stays as it was, the failure
// is logged ("Err:") and the operator told. True when the file was written.
bool MachineParamSave(const std::string& FileName);

enum class ParamLoadResult : uint8_t {
    Loaded,      // every line applied, derived motion values recomputed
    Missing,     // no such file: nothing changed
    Unreadable,  // the file exists but cannot be read: nothing changed, logged and reported
};

// Loads a parameter file over the current state: FileName itself when IsFullPath, else
// ProgramDir/FileName. Keys missing from the file, unknown keys and refused values leave
// their fields as they are.
ParamLoadResult MachineParamLoad(const std::string& FileName, bool IsFullPath);

}  // namespace mivora
