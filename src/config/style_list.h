#pragma once
#include <string>
#include <vector>

namespace mivora {

// The entries of the style list: the names without extension of the files in
// ProgramDir/Styles whose extension is exactly ".style", in the order the folder
// listing gives them. Without that folder the list stays `current`.
std::vector<std::string> StyleListEntries(const std::vector<std::string>& current);

}  // namespace mivora
