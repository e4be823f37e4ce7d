#pragma once
// Whole-file reads and writes of text files; see text_encoding.h for what is read.
#include <string>
#include <string_view>
#include <vector>

namespace mivora {

// True when path names a regular file (a symbolic link to one counts).
bool FileExists(const std::string& path);

// Reads and decodes the whole file into lines. False when the file cannot be read;
// error then holds the reason.
bool ReadDecodedLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

// Writes bytes as the whole new content of path without ever leaving a partial file: the
// text goes to a temporary file in the same folder, which replaces path only once it is
// completely on disk. A file being replaced keeps its permission bits. On failure path is
// untouched, the temporary file is removed, and error holds the reason.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace mivora
