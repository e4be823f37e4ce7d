/*
 * Checks the chosen file's name and loads it over the live state; the import itself does not call
 * MachineParamSave.
 */
#include "config/param_import.h"

#include <filesystem>

#include "config/file_io.h"
#include "config/machine_params.h"
#include "core/conversions.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/program_dir_setup.h"

namespace mivora {

bool IsImportableCfgName(const std::string& path)
{
    return UpperAscii(std::filesystem::path(path).filename().string()) == UpperAscii(kImportFilterPattern);
}

bool ImportMachineParam(const std::string& path)
{
    // Tested here because MachineParamLoad returns Missing without an error entry, and the import
    // has to log one.
    if (!FileExists(path)) {
        TLog::Sys("Err:File not exist (" + path + ")");
        return false;
    }
    if (MachineParamLoad(path, true) != ParamLoadResult::Loaded)
        return false;
    MarkProgramDirConfigured(RGlob.ProgramDir);  // the machine's own settings, no longer the shipped defaults
    return true;
}

}  // namespace mivora
