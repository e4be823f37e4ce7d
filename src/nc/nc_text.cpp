#include "nc/nc_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "config/text_encoding.h"

namespace mivora {
namespace {

// Valid UTF-8 is ASCII bytes and sequences made of bytes from 0x80 up only, so checking
// every run of such bytes on its own checks the whole text, and the ASCII stretches
// between them are passed eight bytes at a time.
bool IsUtf8(std::string_view bytes)
{
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        uint64_t word;
        while (i + 8 <= n && (std::memcpy(&word, bytes.data() + i, 8), (word & 0x8080808080808080ull) == 0))
            i += 8;
        while (i < n && static_cast<uint8_t>(bytes[i]) < 0x80)
            ++i;
        size_t j = i;
        while (j < n && static_cast<uint8_t>(bytes[j]) >= 0x80)
            ++j;
        if (j > i && !IsValidUtf8(bytes.substr(i, j - i)))
            return false;
        i = j;
    }
    return true;
}

size_t CountLines(std::string_view text)
{
    if (text.empty())
        return 0;
    // CR LF ends one line, a lone CR or LF one each; a last line without an end counts too.
    size_t ends = 0;
    for (const char c : text)  // a loop the compiler turns into vector code
        ends += c == '\n';
    if (std::memchr(text.data(), '\r', text.size())) {
        for (size_t i = 0; i < text.size(); ++i)
            ends += text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
    }
    const char last = text.back();
    return ends + (last != '\n' && last != '\r');
}

// Only regular files are read: a pipe or a device could block the read or never end.
NcFileRead FileKind(const struct stat& info, std::string& error)
{
    if (S_ISREG(info.st_mode))
        return NcFileRead::Ok;
    if (S_ISDIR(info.st_mode)) {
        error = "a folder";
        return NcFileRead::Unreadable;
    }
    error = "not a regular file";
    return NcFileRead::NotText;
}

NcFileRead ReadAll(int fd, std::string& bytes, std::string& error)
{
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = std::strerror(errno);
        return NcFileRead::Unreadable;
    }
    if (const NcFileRead kind = FileKind(info, error); kind != NcFileRead::Ok)
        return kind;
    // One byte beyond the size, so that reading to the end of an unchanged file never
    // has to grow (and copy) the text.
    bytes.resize(static_cast<size_t>(info.st_size) + 1);
    size_t done = 0;
    while (true) {
        if (done == bytes.size())
            bytes.resize(bytes.size() + 65536);  // the file grew while being read
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            return NcFileRead::Unreadable;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return NcFileRead::Ok;
}

bool HasUtf16Bom(std::string_view bytes)
{
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

}  // namespace

NcText::NcText(std::string text) : text_(std::move(text)), lines_(CountLines(text_)) {}

bool NcText::Reader::Next(std::string_view& line)
{
    if (next_ >= end_)
        return false;
    const char* lf = static_cast<const char*>(std::memchr(next_, '\n', static_cast<size_t>(end_ - next_)));
    const char* stop = lf ? lf : end_;
    const char* cr = static_cast<const char*>(std::memchr(next_, '\r', static_cast<size_t>(stop - next_)));
    const char* lineEnd = cr ? cr : stop;
    line = std::string_view(next_, static_cast<size_t>(lineEnd - next_));
    if (cr)
        next_ = cr + 1 + (cr + 1 < end_ && cr[1] == '\n');
    else
        next_ = lf ? lf + 1 : end_;
    return true;
}

NcFileRead ReadNcFile(const std::string& path, NcText& text, std::string& error)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return NcFileRead::Unreadable;
    }
    if (const NcFileRead kind = FileKind(info, error); kind != NcFileRead::Ok)
        return kind;
    // Should the path become a pipe after the check, the open still does not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return NcFileRead::Unreadable;
    }
    std::string bytes;
    const NcFileRead read = ReadAll(fd, bytes, error);
    close(fd);
    if (read != NcFileRead::Ok)
        return read;
    // Text in any encoding read here has no NUL byte; UTF-16 without its byte-order mark
    // and binary files have plenty.
    if (!HasUtf16Bom(bytes) && std::memchr(bytes.data(), '\0', bytes.size())) {
        error = "not text: NUL bytes, unknown encoding";
        return NcFileRead::NotText;
    }
    if (IsUtf8(bytes)) {
        if (bytes.starts_with("\xEF\xBB\xBF"))
            bytes.erase(0, 3);
        text = NcText(std::move(bytes));
    } else {
        text = NcText(DecodeText(bytes));
    }
    return NcFileRead::Ok;
}

}  // namespace mivora
