#include "nc/dump_file.h"

#include <charconv>

#include "core/event_log.h"
#include "core/format.h"

namespace mivora {
namespace {

constexpr size_t kFlushAt = 1 << 20;

}  // namespace

DumpFile::DumpFile(const DumpTarget& target, const char* name) : name_(name)
{
  if (!target.On)
    return;
  const std::string path = target.Dir.empty() ? name_ : target.Dir + "/" + name_;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_)
    TLog::Sys("Err:Dump file not written " + path);
  else
    buffer_.reserve(kFlushAt + 4096);
}

DumpFile::~DumpFile()
{
  if (!file_)
    return;
  Flush();
  if (std::fclose(file_) != 0)
    failed_ = true;
  if (failed_)
    TLog::Sys("Err:Dump file not written " + name_);
}

void DumpFile::Flush()
{
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
    failed_ = true;
  buffer_.clear();
}

DumpFile& DumpFile::operator<<(std::string_view text)
{
  if (!file_)
    return *this;
  buffer_ += text;
  if (buffer_.size() >= kFlushAt)
    Flush();
  return *this;
}

DumpFile& DumpFile::operator<<(int64_t value)
{
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return *this << std::string_view(digits, static_cast<size_t>(end - digits));
}

DumpFile& DumpFile::Coord(double value)
{
  return On() ? *this << FormatCoord3(value) : *this;
}

}  // namespace mivora
