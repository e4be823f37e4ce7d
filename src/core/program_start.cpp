/*
 * Brings up the log and the global settings at the start of a run, then reports how the program
 * folder was chosen and prepared. The overload for a ProgramDirStart first runs the plain one, so
 * its own lines follow the first entries. StartupMayUseMachine reads the folder from RGlob and so
 * has to be called after StartProgram.
 */
#include "core/program_start.h"

#include <cstdio>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/version.h"

namespace mivora {

void StartProgram(const std::string& programDir)
{
    TLog::SysResize(100);
    SetProgramDir(programDir);
    SetIpIdKpx("00000000");
    RGlob.ImedSysLogSave = 0;
    RGlob.ImedSysLogFlush = 0;
    TLog::Sys("FirstEntry");
    TLog::Sys("Sys:" + VersionLine() + " (" + programDir + ")");
    TLog::Sys("Sys:System init Start");
}

void StartProgram(const ProgramDirStart& folder)
{
    StartProgram(folder.dir);
    TLog::Sys("Sys:Program folder " + folder.dir + " (" + ProgramDirSourceName(folder.source) + ")");
    const ProgramDirSetup& setup = folder.setup;
    if (!setup.error.empty()) {
        TLog::Sys("Err:Program folder " + folder.dir + " cannot be made: " + setup.error);
        std::fprintf(stderr, "Složku programu %s nelze vytvořit: %s\n", folder.dir.c_str(), setup.error.c_str());
    }
    // Only the user's folder is filled from shipped files; for the other sources an empty
    // shippedDir is normal.
    if (folder.source == ProgramDirSource::UserData && folder.shippedDir.empty())
        TLog::Sys("Err:Shipped files not found (share/mivora beside the executable's folder)");
    // A copy that failed midway leaves made set, so this line can follow the error above, with the
    // number of files copied until then.
    if (setup.made)
        TLog::Sys("Sys:Program folder made, " + std::to_string(setup.filesAdded) + " shipped files from " +
                  folder.shippedDir);
    else if (setup.filesAdded > 0)
        TLog::Sys("Sys:Program folder completed, " + std::to_string(setup.filesAdded) + " shipped files from " +
                  folder.shippedDir);
    // Tests the mark itself, not the source, so a marked folder given by --program-dir is reported
    // too.
    if (ProgramDirNotConfigured(folder.dir))
        TLog::Sys("Sys:Program folder not configured yet: no connection or referencing at start-up");
}

bool StartupMayUseMachine()
{
    return !ProgramDirNotConfigured(RGlob.ProgramDir);
}

std::string NotConfiguredText(const std::string& programDir)
{
    return "Stroj ještě není nastaven: složka programu " + programDir +
           " byla vytvořena z výchozích souborů.\r\n"
           "Stanice se proto sama nepřipojí ani nenajede do počátku. Zkontrolujte a uložte nastavení stroje "
           "(Nastavení, OK) nebo je importujte (Nastavení, Import CFG).";
}

}  // namespace mivora
