#include "nc/dump_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <thread>

#include "core/event_log.h"

namespace mivora {
namespace {

// The dump of the previous load loses its name at once and its blocks on a thread of its
// own: freeing a large file whose pages are still being written out takes longer than
// writing the new one. Anything but a large regular file is left to the truncating open.
void DiscardOldDump(const std::string& path)
{
    constexpr off_t kLarge = 1 << 20;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kLarge || unlink(path.c_str()) != 0) {
        close(fd);
        return;
    }
    try {
        std::thread([fd] { close(fd); }).detach();
    } catch (const std::system_error&) {
        close(fd);
    }
}

}  // namespace

DumpFile::DumpFile(const DumpTarget& target, const char* name)
    : name_(name), keepFree_(target.KeepFree), abandon_(target.Abandon)
{
    if (!target.On)
        return;
    path_ = target.Dir.empty() ? name_ : target.Dir + "/" + name_;
    DiscardOldDump(path_);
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
    Write(buffer);
    buffer.clear();
}

void DumpFile::Write(std::string_view text)
{
    if (!file_)
        return;
    if (abandon_ && abandon_->load(std::memory_order_relaxed)) {
        Stop("program refused");
        return;
    }
    if (!RoomFor(text.size())) {
        Stop("disk nearly full");
        return;
    }
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        failed_ = true;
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
