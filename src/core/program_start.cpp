#include "core/program_start.h"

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

}  // namespace mivora
