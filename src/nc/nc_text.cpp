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

bool IsAscii(std::string_view bytes)
{
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    high |= word;
  }
  for (; i < bytes.size(); ++i)
    high |= static_cast<uint8_t>(bytes[i]);
  return (high & 0x8080808080808080ull) == 0;
}

bool ReadAll(int fd, std::string& bytes, std::string& error)
{
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "not a regular file";
    return false;
  }
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (true) {
    if (done == bytes.size())
      bytes.resize(bytes.size() + 65536);  // the file grew while being read
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (n == 0)
      break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return true;
}

}  // namespace

NcText::NcText(std::string text) : text_(std::move(text))
{
  Reader reader(*this);
  std::string_view line;
  while (reader.Next(line))
    ++lines_;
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

bool ReadNcFile(const std::string& path, NcText& text, std::string& error)
{
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::string bytes;
  const bool read = ReadAll(fd, bytes, error);
  close(fd);
  if (!read)
    return false;
  text = NcText(IsAscii(bytes) ? std::move(bytes) : DecodeText(bytes));
  return true;
}

}  // namespace mivora
