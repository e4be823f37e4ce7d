/*
 * Prints the version line, then tests the program folder in steps that build on each other: it
 * must exist before a write is tried, and the log folder is made and tested only when it does.
 * These three results alone decide the exit code. The list of shipped files and the note on a
 * folder not yet configured are information for the reader and never make the check fail.
 */
#include "cli/command.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/program_dir_setup.h"
#include "core/version.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace mivora::cli {
namespace {

namespace fs = std::filesystem;

// Whether a file can be made in the folder: the real test, since permission bits say
// nothing for root or on some mounts.
bool CanWriteIn(const fs::path& folder)
{
    // The process id in the name keeps two checks running at the same time off each other's probe
    // file.
    const fs::path probe = folder / (".selfcheck-" + std::to_string(getpid()));
    bool written = false;
    {
        std::ofstream out(probe);
        out << "probe";
        // The flush pushes the bytes out while the stream can still report an error, such as a
        // full disk. The block then closes the file before it is removed.
        written = static_cast<bool>(out.flush());
    }
    std::error_code ignored;
    fs::remove(probe, ignored);
    return written;
}

const char* YesNo(bool value)
{
    return value ? "yes" : "NO";
}

int RunSelfcheck(const CommandLine&)
{
    std::printf("%s\n", VersionLine().c_str());
    const fs::path folder = RGlob.ProgramDir;
    std::printf("program folder: %s\n", folder.c_str());
    std::error_code error;
    const bool exists = !folder.empty() && fs::is_directory(folder, error);
    const bool writable = exists && CanWriteIn(folder);
    std::printf("  exists:   %s\n", YesNo(exists));
    std::printf("  writable: %s\n", YesNo(writable));
    if (ProgramDirNotConfigured(folder))
        std::printf("  not yet configured: made from the shipped files, the machine's settings never saved\n");

    const fs::path logs = TLog::LogsFolder();
    // The return value is not used, because it is also false when the folder is already there; the
    // next line judges by what exists afterwards.
    if (exists)
        fs::create_directory(logs, error);
    const bool logsUsable = exists && fs::is_directory(logs, error) && CanWriteIn(logs);
    std::printf("  Logs:     %s (%s)\n", YesNo(logsUsable), logs.c_str());

    std::printf("shipped files:\n");
    const struct {
        const char* name;
        bool folder;
        const char* note;
    } shipped[] = {
        {"Gcode.gcfg", false, "G-code dialect settings"},
        {"default.cfg", false, "machine parameters; written at the first save"},
        {"CZHelp", true, "help pages"},
        {"Styles", true, "window styles"},
    };
    for (const auto& item : shipped) {
        const fs::path path = folder / item.name;
        const bool present = item.folder ? fs::is_directory(path, error) : fs::is_regular_file(path, error);
        std::printf("  %-12s %-8s %s\n", item.name, present ? "present" : "missing", item.note);
    }

    const bool ok = exists && writable && logsUsable;
    std::printf("%s\n", ok ? "selfcheck: OK" : "selfcheck: FAILED");
    return ok ? 0 : 1;
}

CommandRegistrar reg("selfcheck", "", "print the version line and check the program folder", {}, RunSelfcheck);

}  // namespace
}  // namespace mivora::cli
