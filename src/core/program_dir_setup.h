#pragma once
// The operator's own program folder of an installed station, made from the shipped files
// (Gcode.gcfg, CZHelp, Styles, samples) that the package puts in <prefix>/share/mivora.
// A folder made so holds only the shipped defaults, not the machine's settings: it is
// marked "not yet configured" until the operator saves or imports them once, and until
// then the station neither connects nor references the machine by itself.
#include <string>

namespace mivora {

// The mark of a folder whose machine settings were never saved or imported.
inline constexpr const char* kNotConfiguredMark = "not-configured";

// Where an installed station's shipped files are, seen from its executable's folder:
// <prefix>/share/mivora with the prefix one level up (bin) or two (lib/mivora); "" when
// neither holds Gcode.gcfg.
std::string ShippedFilesDir(const std::string& exeDir);

struct ProgramDirSetup {
    bool made = false;   // the folder did not exist and was made here
    int filesAdded = 0;  // shipped files copied in
    std::string error;   // why the folder could not be made or filled ("" when it could)
};

// Makes the folder when it is missing and copies in every shipped file it lacks, never
// replacing a file that is there. A folder made here that holds no default.cfg afterwards
// gets the "not yet configured" mark. shippedDir "" copies nothing.
ProgramDirSetup SetUpProgramDir(const std::string& dir, const std::string& shippedDir);

// Whether the folder carries the "not yet configured" mark.
bool ProgramDirNotConfigured(const std::string& dir);

// The operator saved or imported the machine's settings: the mark goes (if there was one).
void MarkProgramDirConfigured(const std::string& dir);

}  // namespace mivora
