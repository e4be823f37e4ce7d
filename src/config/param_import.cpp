#include "config/param_import.h"

#include <filesystem>

#include "config/file_io.h"
#include "config/machine_params.h"
#include "core/conversions.h"
#include "core/event_log.h"

namespace mivora {

bool IsImportableCfgName(const std::string& path)
{
    return UpperAscii(std::filesystem::path(path).filename().string()) == UpperAscii(kImportFilterPattern);
}

bool ImportMachineParam(const std::string& path)
{
    if (!FileExists(path)) {
        TLog::Sys("Err:File not exist (" + path + ")");
        return false;
    }
    return MachineParamLoad(path, true) == ParamLoadResult::Loaded;
}

}  // namespace mivora
