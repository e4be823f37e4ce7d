#pragma once
// The text of an NC file held in one piece while the parser walks it line by line
// (TS_GcodeFile): no copy per line, so both passes over a large program stay cheap.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace mivora {

class NcText {
public:
    NcText() = default;
    // Takes UTF-8 text; CR LF, LF and CR each end a line, and a line end at the very end
    // does not start another (empty) line.
    explicit NcText(std::string_view text);
    // Takes the UTF-8 text at bytes[begin, end) whose lines have been counted.
    NcText(std::unique_ptr<char[]> bytes, size_t begin, size_t end, size_t lines);

    size_t LineCount() const { return lines_; }
    std::string_view View() const { return {bytes_.get() + begin_, end_ - begin_}; }

    // Walks the lines in order.
    class Reader {
    public:
        explicit Reader(const NcText& text) : Reader(text.View()) {}
        // The lines of a part of a text that starts at a line start and ends at a line end.
        explicit Reader(std::string_view part) : next_(part.data()), end_(next_ + part.size()) {}
        bool Next(std::string_view& line);

    private:
        const char* next_;
        const char* end_;
    };

private:
    // The bytes as read, not first cleared: a large file is read in a fraction of the time.
    std::unique_ptr<char[]> bytes_;
    size_t begin_ = 0;
    size_t end_ = 0;
    size_t lines_ = 0;
};

enum class NcFileRead { Ok, Unreadable, NotText };

// Reads a whole NC file: UTF-8 (a byte-order mark is dropped); a file that is not valid
// UTF-8 is read as Windows-1250 (UTF-16 with a byte-order mark is also understood).
// Unreadable: missing, a folder, no permission or a read error. NotText: a pipe, device
// or socket (never opened, so nothing blocks), or bytes no text has (UTF-16 without a
// byte-order mark, binary files). Other than Ok, error says why.
// The checks of the text run on threads threads (0: one per core).
NcFileRead ReadNcFile(const std::string& path, NcText& text, std::string& error, int32_t threads = 1);

}  // namespace mivora
