#pragma once
// Whole text files of lines, as the log files are kept: UTF-8 without BOM, CRLF line ends.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mivora {

// Replaces the file's content with the lines, each ended by CRLF. The new content is
// written beside the file and renamed over it, so a reader never sees half of it and a
// failed write leaves the old file. False when the file cannot be written.
bool WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

// Writes bytes as the whole new content of path without ever leaving a partial file: the
// text goes to a temporary file in the same folder, which replaces path only once it is
// completely written (and, with sync, on disk). A file being replaced keeps its permission
// bits. On failure path is untouched, the temporary file is removed, and error holds the
// reason.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error, bool sync = true);

// Calls onLine for every line of the file, without its line end (CRLF or LF) and without
// a UTF-8 BOM at the start. False when the file cannot be opened.
bool ReadTextLines(const std::filesystem::path& path, const std::function<void(std::string_view)>& onLine);

}  // namespace mivora
