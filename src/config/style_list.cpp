/*
 * Rebuilds the list of style names from the folder's present content at each call.
 */
#include "config/style_list.h"

#include <filesystem>

#include "core/machine_state.h"

namespace mivora {

std::vector<std::string> StyleListEntries(const std::vector<std::string>& current)
{
    const std::filesystem::path folder = std::filesystem::path(RGlob.ProgramDir) / "Styles";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return current;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".style")
            names.push_back(entry.path().stem().string());
    // A folder that exists but holds no styles gives an empty list, not the current one.
    return names;
}

}  // namespace mivora
