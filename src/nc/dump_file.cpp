#include "nc/dump_file.h"

#include "core/event_log.h"

namespace mivora {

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

}  // namespace mivora
