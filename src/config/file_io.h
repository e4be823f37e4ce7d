#pragma once
// Whole-file reads and writes of text files; see text_encoding.h for what is read.
#include <string>
#include <string_view>
#include <vector>

#include "core/text_file.h"

namespace mivora {

// True when path names a regular file (a symbolic link to one counts).
bool FileExists(const std::string& path);

// Reads and decodes the whole file into lines. False when the file cannot be read;
// error then holds the reason.
bool ReadDecodedLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

// WriteFileReplacing, the safe whole-file write, is kept with the other text files in core.

}  // namespace mivora
