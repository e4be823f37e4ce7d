#include "nc/dump_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "core/event_log.h"
#include "core/thread_priority.h"

namespace mivora {
namespace {

// A new file next to path under a name no other file has; nullptr when none can be made.
std::FILE* CreateTemporary(const std::string& path, std::string& temp)
{
    static std::atomic<uint32_t> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = path + "." + std::to_string(getpid()) + "-" + std::to_string(serial.fetch_add(1)) + ".tmp";
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            if (std::FILE* file = fdopen(fd, "wb"))
                return file;
            close(fd);
            unlink(temp.c_str());
            break;
        }
        if (errno != EEXIST)
            break;
    }
    temp.clear();
    return nullptr;
}

// The dump of the previous load, held open while the new one takes its name: its blocks
// are then freed on a thread of its own, since freeing a large file whose pages are still
// being written out takes longer than writing the new one. -1 for anything but a large
// regular file, which the rename frees at once.
int HoldOldDump(const std::string& path)
{
    constexpr off_t kLarge = 1 << 20;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kLarge) {
        close(fd);
        return -1;
    }
    return fd;
}

void ReleaseOldDump(int fd)
{
    if (fd < 0)
        return;
    try {
        std::thread([fd] {
            // Freeing the blocks is kernel work on this thread: it gives way to the load.
            LowerThisThreadPriority(19);
            close(fd);
        }).detach();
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
    file_ = CreateTemporary(path_, temp_);
    if (!file_)
        TLog::Sys("Err:Dump file not written " + path_);
    else if (!RoomFor(0))
        Stop("disk nearly full");
    else
        buffer_.Text().reserve(kFlushAt + 4096);
}

DumpFile::~DumpFile()
{
    if (temp_.empty())
        return;
    if (file_) {
        Flush();
        if (file_ && std::fclose(file_) != 0)
            failed_ = true;
        file_ = nullptr;
    }
    if (failed_)
        TLog::Sys("Err:Dump file not written " + name_);
    ReplaceOld();
}

void DumpFile::ReplaceOld()
{
    const int old = HoldOldDump(path_);
    // A file renamed over another is written out to the disk at once by the file system (a
    // guard against empty files after a crash), which holds a large dump up for a tenth of a
    // second and more: the old name goes first, so the rename only moves the name.
    struct stat info {};
    if (lstat(path_.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
        unlink(path_.c_str());
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        TLog::Sys("Err:Dump file not written " + path_);
        unlink(temp_.c_str());
    }
    ReleaseOldDump(old);
    temp_.clear();
}

void DumpFile::Discard()
{
    if (temp_.empty())
        return;
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    std::string().swap(buffer_.Text());
    unlink(temp_.c_str());
    temp_.clear();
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
