/*
 * Decides which folder the program works in. CurrentProgramDirEnvironment gathers the inputs, and
 * FindProgramDir takes them as a parameter, so the choice can be run with made-up values. Only the
 * choice of the user's data folder goes on to create and fill a folder; the other choices return a
 * path and leave the disk as it is.
 */
#include "core/program_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace mivora {
namespace {

// Makes the path absolute against the current directory and resolves "." and ".." by text alone,
// without following symbolic links: "/opt/x/../mivora/" becomes "/opt/mivora". Should absolute
// fail, the path is used as given.
std::string Normalised(std::string_view dir)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(dir), error);
    if (error)
        path = std::filesystem::path(dir);
    path = path.lexically_normal();
    std::string text = path.string();
    // lexically_normal keeps a trailing separator, so it is cut here; the size test preserves the
    // root "/".
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string Environment(const char* name)
{
    // getenv returns null for an unset variable, which must not reach std::string. Unset and empty
    // therefore look the same to the callers.
    const char* value = std::getenv(name);
    return value ? value : "";
}

// $XDG_DATA_HOME/mivora; a relative XDG_DATA_HOME is invalid and counts as unset.
std::string UserDataDir(const ProgramDirEnvironment& environment)
{
    if (!environment.dataHome.empty() && environment.dataHome.front() == '/')
        return Normalised(environment.dataHome + "/mivora");
    if (!environment.userHome.empty())
        return Normalised(environment.userHome + "/.local/share/mivora");
    // Empty tells FindProgramDir that there is no user folder to fall back on.
    return {};
}

}  // namespace

std::string ExecutableDir()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

bool IsPortableProgramDir(const std::string& dir)
{
    std::error_code error;
    // access() also answers for a read-only mount, where root's writes fail too.
    return !dir.empty() && std::filesystem::is_regular_file(std::filesystem::path(dir) / "default.cfg", error) &&
           access(dir.c_str(), W_OK) == 0;
}

ProgramDirEnvironment CurrentProgramDirEnvironment()
{
    ProgramDirEnvironment environment{Environment("MIVORA_HOME"), Environment("XDG_DATA_HOME"), Environment("HOME"),
                                      ExecutableDir()};
    // HOME may be missing, for example under a service manager, so the account database is asked
    // next. The path is copied at once because getpwuid returns storage that later calls may
    // overwrite.
    if (environment.userHome.empty())
        if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
            environment.userHome = account->pw_dir;
    return environment;
}

ProgramDirStart FindProgramDir(std::string_view optionValue, const ProgramDirEnvironment& environment)
{
    ProgramDirStart start;
    // An explicit choice is taken without checking that the folder exists, and nothing is created
    // in it.
    if (!optionValue.empty()) {
        start.dir = Normalised(optionValue);
        start.source = ProgramDirSource::Option;
        return start;
    }
    if (!environment.home.empty()) {
        start.dir = Normalised(environment.home);
        start.source = ProgramDirSource::Environment;
        return start;
    }
    const std::string userDir = UserDataDir(environment);
    // Without a home folder there is nowhere else to go than the executable's folder.
    if (IsPortableProgramDir(environment.exeDir) || userDir.empty()) {
        // An unknown executable folder stays "", since normalising it could turn it into the
        // current directory.
        start.dir = environment.exeDir.empty() ? std::string() : Normalised(environment.exeDir);
        start.source = ProgramDirSource::Portable;
        return start;
    }
    start.dir = userDir;
    start.source = ProgramDirSource::UserData;
    // Looked up before the set-up, which copies from it.
    start.shippedDir = ShippedFilesDir(environment.exeDir);
    start.setup = SetUpProgramDir(start.dir, start.shippedDir);
    return start;
}

ProgramDirStart FindProgramDir(std::string_view optionValue)
{
    return FindProgramDir(optionValue, CurrentProgramDirEnvironment());
}

// Runs the full choice, so it too may create and fill the user's folder.
std::string ResolveProgramDir(std::string_view optionValue)
{
    return FindProgramDir(optionValue).dir;
}

const char* ProgramDirSourceName(ProgramDirSource source)
{
    switch (source) {
        case ProgramDirSource::Option:
            return "--program-dir";
        case ProgramDirSource::Environment:
            return "MIVORA_HOME";
        case ProgramDirSource::Portable:
            return "the executable's folder";
        case ProgramDirSource::UserData:
            return "the user's data folder";
    }
    // Reached only by a value outside the enumeration; without a default case the compiler can
    // warn about a new enumerator left out.
    return "";
}

}  // namespace mivora
