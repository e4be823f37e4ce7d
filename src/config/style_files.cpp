/*
 * Turns a style name into its path in the Styles folder under the program folder, and lists the
 * names found there.
 */
#include "config/style_files.h"

#include <algorithm>
#include <filesystem>

#include "core/machine_state.h"

namespace mivora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".style";

fs::path StylesFolder()
{
    return fs::path(RGlob.ProgramDir) / "Styles";
}

}  // namespace

std::string StylePath(const std::string& name)
{
    std::string file = name;
    // Both "Dark" and "Dark.style" lead to Dark.style; the comparison is case-sensitive.
    if (!file.ends_with(kExtension))
        file += kExtension;
    return (StylesFolder() / file).string();
}

std::vector<std::string> StyleNames()
{
    std::vector<std::string> names;
    // With an error code, a folder that can't be opened yields no entries instead of an exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(StylesFolder(), error))
        if (entry.is_regular_file(error) && entry.path().extension() == kExtension)
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace mivora
