/*
 * Saves the live machine state to a parameter file and loads one over it. A save builds the whole
 * text first and hands it to the replacing write; a load reads all lines before it applies the
 * first. Both log the attempt before touching the disk.
 */
#include "config/machine_params.h"

#include <filesystem>
#include <vector>

#include "config/file_io.h"
#include "config/param_reader.h"
#include "config/param_writer.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"

namespace mivora {

// Without a program folder the name stays relative, never a file in the root folder.
std::string MachineParamPath(const std::string& FileName)
{
    // An absolute FileName would replace ProgramDir here, as the path operator does.
    return (std::filesystem::path(RGlob.ProgramDir) / FileName).string();
}

bool MachineParamSave(const std::string& FileName)
{
    TLog::Sys("Sys:MachineParam Save=" + FileName);
    // A linked parameter file (kept elsewhere, shared by stations) stays linked.
    std::string path = FollowLinks(MachineParamPath(FileName));
    std::string error;
    if (WriteFileReplacing(path, MachineParamText(), error))
        return true;
    TLog::Sys("Err:MachineParam Save FAILED (" + path + ") " + error);
    ShowMsgDialog("Nastavení stroje se nepodařilo uložit do souboru " + path +
                      ".\r\n\r\nPůvodní soubor zůstal beze změny; změněné nastavení platí do ukončení programu.",
                  TMsgType::mtError, 0);
    return false;
}

ParamLoadResult MachineParamLoad(const std::string& FileName, bool IsFullPath)
{
    TLog::Sys("Sys:MachineParam Load=" + FileName);
    std::string path = IsFullPath ? FileName : MachineParamPath(FileName);
    // A missing file brings no error entry and no dialog; the caller has to react to Missing.
    if (!FileExists(path))
        return ParamLoadResult::Missing;
    std::vector<std::string> lines;
    std::string error;
    if (!ReadDecodedLines(path, lines, error)) {
        TLog::Sys("Err:MachineParam Load FAILED (" + path + ") " + error);
        ShowMsgDialog("Soubor nastavení stroje " + path + " nelze přečíst.\r\n\r\nPlatí dosavadní nastavení.",
                      TMsgType::mtError, 0);
        return ParamLoadResult::Unreadable;
    }
    for (const std::string& line : lines)
        ApplyMachineParamLine(line);
    // Must follow the loop, so that the derived values come from the finished set of parameters
    // and not from a half-loaded one.
    UpdateDerivedMotion();
    return ParamLoadResult::Loaded;
}

}  // namespace mivora
