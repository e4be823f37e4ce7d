/*
 * Reports the saved state of an unfinished job as text. The handler reads the journal of the
 * program folder into one JobState and prints it field by field, leaving the reading and checking
 * of the file to ReadJournal, whose three results map to the three exit codes.
 */
#include <cstdio>

#include "cli/command.h"
#include "core/conversions.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "machine/job_journal.h"

namespace mivora::cli {
namespace {

void PrintCoord(const char* caption, const Osy& p)
{
    std::printf("%-12s X=%s Y=%s Z=%s\n", caption, TrimBlanks(FormatCoord3(p.x)).c_str(),
                TrimBlanks(FormatCoord3(p.y)).c_str(), TrimBlanks(FormatCoord3(p.z)).c_str());
}

// Prints the journal of a job that stopped without ending. Exit code 0 one is there,
// 1 none, 2 the journal cannot be read or is damaged (it is not offered for a resume).
int RunJournal(const CommandLine&)
{
    JobState s;
    // Both failing results return from inside the switch, so the lines below print s only after a
    // good read.
    switch (ReadJournal(JournalPath(RGlob.ProgramDir), s)) {
        case JournalRead::Missing:
            std::printf("Žádná nedokončená úloha.\n");
            return 1;
        case JournalRead::Torn:
            std::printf("Deník úlohy nelze přečíst nebo je poškozený, navázání není možné.\n");
            return 2;
        case JournalRead::Ok:
            break;
    }
    std::printf("Program    %s\n", s.Program.c_str());
    std::printf("Jednotka   %s\n", s.Unit.empty() ? "neuvedena" : s.Unit.c_str());
    std::printf("Spuštěn    %s\n", s.Started.c_str());
    std::printf("Zapsáno    %s\n", s.Updated.c_str());
    std::printf("Záznam     %llu hotovo, %llu odesláno\n", static_cast<unsigned long long>(s.RecordDone),
                static_cast<unsigned long long>(s.RecordSent));
    std::printf("Nástroj    T%d%s\n", s.Tool, s.ToolMeasured ? " (změřen)" : "");
    // Only direction 3 is printed as zapnuto; with any other value the speed is still shown, so
    // 12000 ot/min can stand beside vypnuto.
    std::printf("Vřeteno    %d ot/min %s\n", s.Spindle, s.SpindleDir == 3 ? "zapnuto" : "vypnuto");
    std::printf("Posuv      %s mm/s\n", FormatTrimmed(s.Feed).c_str());
    PrintCoord("Počátek", s.Origin);
    PrintCoord("Poloha MCS", s.Position);
    if (!s.Cause.empty())
        std::printf("Příčina    %s\n", s.Cause.c_str());
    return 0;
}

CommandRegistrar reg("journal", "", "print the journal of a job that stopped without ending", {}, RunJournal);

}  // namespace
}  // namespace mivora::cli
