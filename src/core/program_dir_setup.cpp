#include "core/program_dir_setup.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace mivora {
namespace {

namespace fs = std::filesystem;

// What the mark says to whoever opens the folder.
constexpr const char* kMarkText =
    "Tato složka byla vytvořena z výchozích souborů programu Mivora. Nastavení stroje zatím nebylo\n"
    "uloženo ani importováno, proto se stanice sama nepřipojí ani nenajede do počátku.\n"
    "Soubor zmizí po uložení (Nastavení, OK) nebo importu (Nastavení, Import CFG) nastavení stroje.\n";

bool HoldsShippedFiles(const fs::path& dir)
{
    std::error_code error;
    return fs::is_regular_file(dir / "Gcode.gcfg", error);
}

// Copies every file of `from` that `to` lacks; an entry that is there, whatever it is,
// stays as it is. Counts the files copied; the first failure ends the copy.
int AddMissingFiles(const fs::path& from, const fs::path& to, std::string& error)
{
    int added = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from, ec);
        if (ec)
            break;
        if (fs::exists(fs::symlink_status(target, ec)))
            continue;
        if (it->is_directory(ec))
            fs::create_directory(target, ec);
        else if (it->is_regular_file(ec) && fs::copy_file(it->path(), target, fs::copy_options::skip_existing, ec))
            ++added;
        if (ec)
            break;
    }
    if (ec)
        error = ec.message();
    return added;
}

}  // namespace

std::string ShippedFilesDir(const std::string& exeDir)
{
    if (exeDir.empty())
        return {};
    const fs::path exe(exeDir);
    for (const fs::path& prefix : {exe.parent_path(), exe.parent_path().parent_path()}) {
        const fs::path shipped = prefix / "share" / "mivora";
        if (HoldsShippedFiles(shipped))
            return shipped.lexically_normal().string();
    }
    return {};
}

ProgramDirSetup SetUpProgramDir(const std::string& dir, const std::string& shippedDir)
{
    ProgramDirSetup setup;
    std::error_code ec;
    const fs::path folder(dir);
    setup.made = fs::create_directories(folder, ec);
    if (ec) {
        setup.error = ec.message();
        return setup;
    }
    // Marked before it is filled: a second start at the same moment finds it marked.
    if (setup.made)
        std::ofstream(folder / kNotConfiguredMark) << kMarkText;
    if (!shippedDir.empty())
        setup.filesAdded = AddMissingFiles(shippedDir, folder, setup.error);
    // Shipped machine settings (a site's own package) are settings all the same.
    if (setup.made && fs::exists(folder / "default.cfg", ec))
        MarkProgramDirConfigured(dir);
    return setup;
}

bool ProgramDirNotConfigured(const std::string& dir)
{
    std::error_code ec;
    return !dir.empty() && fs::exists(fs::path(dir) / kNotConfiguredMark, ec);
}

void MarkProgramDirConfigured(const std::string& dir)
{
    std::error_code ignored;
    if (!dir.empty())
        fs::remove(fs::path(dir) / kNotConfiguredMark, ignored);
}

}  // namespace mivora
