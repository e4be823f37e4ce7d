#pragma once
// Whole-file reads and writes of text files; see text_encoding.h for what is read.
#include <string>
#include <string_view>
#include <vector>

#include "core/text_file.h"

namespace mivora {

// True when path names a regular file (a symbolic link to one counts).
bool FileExists(const std::string& path);

// The file a path finally names: symbolic links followed (a relative target counts from
// the link's folder), so that a safe write replaces the target and keeps the link. A
// path that is no link, or a chain of more than 40 links, is returned as it is.
std::string FollowLinks(const std::string& path);

// Reads and decodes the whole file into lines. False when the file cannot be read;
// error then holds the reason.
bool ReadDecodedLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

// WriteFileReplacing, the safe whole-file write, is kept with the other text files in core.

}  // namespace mivora
