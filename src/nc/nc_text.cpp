#include "nc/nc_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "config/text_encoding.h"
#include "nc/parallel_pieces.h"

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

// Line ends in text[begin, end): CR LF ends one line, a lone CR or LF one each.
size_t CountLineEnds(std::string_view text, size_t begin, size_t end)
{
    size_t ends = 0;
    for (size_t i = begin; i < end; ++i)  // a loop the compiler turns into vector code
        ends += text[i] == '\n';
    if (std::memchr(text.data() + begin, '\r', end - begin)) {
        for (size_t i = begin; i < end; ++i)
            ends += text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
    }
    return ends;
}

// A last line without an end counts too.
size_t LinesOf(std::string_view text, size_t lineEnds)
{
    return text.empty() ? 0 : lineEnds + (text.back() != '\n' && text.back() != '\r');
}

// What the reader needs to know of a file's bytes, found in pieces side by side.
struct TextFacts {
    bool Nul = false;
    bool Utf8 = true;
    size_t LineEnds = 0;
};

TextFacts Examine(std::string_view bytes, int32_t threads)
{
    constexpr size_t kPiece = 4 << 20;
    // Pieces start at an ASCII byte, so that no UTF-8 sequence is cut in two.
    const auto start = [&](size_t k) {
        size_t at = std::min(k * kPiece, bytes.size());
        while (at < bytes.size() && static_cast<uint8_t>(bytes[at]) >= 0x80)
            ++at;
        return at;
    };
    const size_t count = (bytes.size() + kPiece - 1) / kPiece;
    std::vector<TextFacts> facts(count);
    RunParallel(LoadThreads(threads), count, [&](size_t k) {
        const size_t begin = start(k);
        const size_t end = start(k + 1);
        const std::string_view part = bytes.substr(begin, end - begin);
        facts[k] = {std::memchr(part.data(), '\0', part.size()) != nullptr, IsUtf8(part),
                    CountLineEnds(bytes, begin, end)};
    });
    TextFacts all;
    for (const TextFacts& f : facts) {
        all.Nul = all.Nul || f.Nul;
        all.Utf8 = all.Utf8 && f.Utf8;
        all.LineEnds += f.LineEnds;
    }
    return all;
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

// Reads the first `size` bytes of the file into bytes in pieces side by side: copying a
// large file and faulting in its buffer are then shared among the cores. 0 when all came,
// -1 when the file gave fewer bytes (it shrank), otherwise the read error's errno.
int ReadPieces(int fd, char* bytes, size_t size, int32_t threads)
{
    constexpr size_t kPiece = 4 << 20;
    const size_t count = (size + kPiece - 1) / kPiece;
    std::atomic<bool> complete{true};
    std::atomic<int> failure{0};
    RunParallel(LoadThreads(threads), count, [&](size_t k) {
        size_t at = k * kPiece;
        const size_t end = std::min(size, at + kPiece);
        while (at < end && complete.load(std::memory_order_relaxed)) {
            const ssize_t n = pread(fd, bytes + at, end - at, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n < 0)
                    failure = errno;
                complete = false;
                return;
            }
            at += static_cast<size_t>(n);
        }
    });
    return failure != 0 ? failure.load() : complete ? 0 : -1;
}

// The file's bytes into bytes, size of them; the buffer is not cleared first.
NcFileRead ReadAll(int fd, std::unique_ptr<char[]>& bytes, size_t& size, std::string& error, int32_t threads)
{
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = std::strerror(errno);
        return NcFileRead::Unreadable;
    }
    if (const NcFileRead kind = FileKind(info, error); kind != NcFileRead::Ok)
        return kind;
    // One byte beyond the size, so that reading to the end of an unchanged file never
    // has to grow (and copy) the buffer.
    size_t room = static_cast<size_t>(info.st_size) + 1;
    bytes.reset(new char[room]);
    size = 0;
    // A large file is read in pieces first; should it have shrunk meanwhile, it is read
    // again from the start, one piece after the other, like any other file.
    constexpr size_t kLarge = 8 << 20;
    if (room - 1 >= kLarge) {
        const int read = ReadPieces(fd, bytes.get(), room - 1, threads);
        if (read > 0) {
            error = std::strerror(read);
            return NcFileRead::Unreadable;
        }
        size = read == 0 ? room - 1 : 0;
    }
    if (lseek(fd, static_cast<off_t>(size), SEEK_SET) < 0) {
        error = std::strerror(errno);
        return NcFileRead::Unreadable;
    }
    while (true) {
        if (size == room) {  // the file grew while being read
            std::unique_ptr<char[]> larger(new char[room + 65536]);
            std::memcpy(larger.get(), bytes.get(), size);
            bytes = std::move(larger);
            room += 65536;
        }
        const ssize_t n = read(fd, bytes.get() + size, room - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            return NcFileRead::Unreadable;
        }
        if (n == 0)
            break;
        size += static_cast<size_t>(n);
    }
    return NcFileRead::Ok;
}

bool HasUtf16Bom(std::string_view bytes)
{
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

}  // namespace

NcText::NcText(std::string_view text)
    : bytes_(new char[text.size()]),
      begin_(0),
      end_(text.size()),
      lines_(LinesOf(text, CountLineEnds(text, 0, text.size())))
{
    if (!text.empty())
        std::memcpy(bytes_.get(), text.data(), text.size());
}

NcText::NcText(std::unique_ptr<char[]> bytes, size_t begin, size_t end, size_t lines)
    : bytes_(std::move(bytes)), begin_(begin), end_(end), lines_(lines)
{
}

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

NcFileRead ReadNcFile(const std::string& path, NcText& text, std::string& error, int32_t threads)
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
    std::unique_ptr<char[]> buffer;
    size_t size = 0;
    const NcFileRead read = ReadAll(fd, buffer, size, error, threads);
    close(fd);
    if (read != NcFileRead::Ok)
        return read;
    const std::string_view bytes(buffer.get(), size);
    if (HasUtf16Bom(bytes)) {
        text = NcText(DecodeText(bytes));
        return NcFileRead::Ok;
    }
    // Text in any encoding read here has no NUL byte; UTF-16 without its byte-order mark
    // and binary files have plenty.
    const TextFacts facts = Examine(bytes, threads);
    if (facts.Nul) {
        error = "not text: NUL bytes, unknown encoding";
        return NcFileRead::NotText;
    }
    if (!facts.Utf8) {
        text = NcText(DecodeText(bytes));
        return NcFileRead::Ok;
    }
    const size_t begin = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const size_t lines = LinesOf(bytes.substr(begin), facts.LineEnds);
    text = NcText(std::move(buffer), begin, size, lines);
    return NcFileRead::Ok;
}

}  // namespace mivora
