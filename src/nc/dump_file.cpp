#include "nc/dump_file.h"

#include <sys/statvfs.h>

#include "core/event_log.h"

namespace mivora {

DumpFile::DumpFile(const DumpTarget& target, const char* name)
    : name_(name), keepFree_(target.KeepFree), abandon_(target.Abandon)
{
    if (!target.On)
        return;
    path_ = target.Dir.empty() ? name_ : target.Dir + "/" + name_;
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_)
        TLog::Sys("Err:Dump file not written " + path_);
    else if (!RoomFor(0))
        Stop("disk nearly full");
    else
        buffer_.Text().reserve(kFlushAt + 4096);
}

DumpFile::~DumpFile()
{
    if (!file_)
        return;
    Flush();
    if (file_ && std::fclose(file_) != 0)
        failed_ = true;
    if (failed_)
        TLog::Sys("Err:Dump file not written " + name_);
}

void DumpFile::Flush()
{
    std::string& buffer = buffer_.Text();
    if (buffer.empty())
        return;
    if (abandon_ && abandon_->load(std::memory_order_relaxed)) {
        Stop("program refused");
        return;
    }
    if (!RoomFor(buffer.size())) {
        Stop("disk nearly full");
        return;
    }
    if (std::fwrite(buffer.data(), 1, buffer.size(), file_) != buffer.size())
        failed_ = true;
    buffer.clear();
}

// Whether the disk keeps its reserve after bytes more; a disk that cannot tell is written on.
bool DumpFile::RoomFor(size_t bytes) const
{
    struct statvfs disk {};
    if (fstatvfs(fileno(file_), &disk) != 0)
        return true;
    const uint64_t free = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
    return free >= keepFree_ && free - keepFree_ >= bytes;
}

// The file keeps what it has; the rest of the dump is dropped.
void DumpFile::Stop(const char* why)
{
    std::fclose(file_);
    file_ = nullptr;
    std::string().swap(buffer_.Text());
    TLog::Sys(std::string("Err:Dump file stopped, ") + why + " " + path_);
}

}  // namespace mivora
