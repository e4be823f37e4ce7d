#pragma once
// Import of another machine parameter file (for example a copy saved on another PC) into
// the running system, from the configuration dialog's "Import CFG" button. The dialog
// logs "Usr:Import CFG", offers the file-open dialog below and refills its controls
// when the import has loaded a file.
#include <string>

namespace mivora {

inline constexpr const char* kImportDialogTitle = "Importovat nastavení";
inline constexpr const char* kImportFilterCaption = "Nastavení Mivora";
inline constexpr const char* kImportFilterPattern = "default.cfg";

// The file-open dialog's filter: only files named default.cfg can be picked. Letter case
// is not compared, as the files come from Windows PCs.
bool IsImportableCfgName(const std::string& path);

// Loads the chosen file over the live state. A file that does not exist is logged
// ("Err:File not exist (path)") and changes nothing. True when the file was loaded.
bool ImportMachineParam(const std::string& path);

}  // namespace mivora
