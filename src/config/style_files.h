#pragma once
// The window styles shipped in the program folder: Styles/<name>.style, Qt style sheets.
#include <string>
#include <vector>

namespace mivora {

// The file of a style; a name without the ".style" extension gets it.
std::string StylePath(const std::string& name);
// The styles the configuration offers: the names of Styles/*.style, sorted, without
// their extension.
std::vector<std::string> StyleNames();

}  // namespace mivora
