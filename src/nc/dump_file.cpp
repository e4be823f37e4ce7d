#include "nc/dump_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <memory>
#include <thread>

#include "core/event_log.h"
#include "core/thread_priority.h"

namespace mivora {
namespace {

// The temporary name of a dump at path, by the process pid: "DumpView.txt.1234-0.tmp".
std::string TemporaryName(const std::string& path, pid_t pid, uint32_t serial)
{
    return path + "." + std::to_string(pid) + "-" + std::to_string(serial) + ".tmp";
}

// The process whose temporary dump name is name, or 0 for any other name.
pid_t TemporaryDumpOwner(std::string_view name)
{
    constexpr std::string_view kHead = "Dump", kTxt = ".txt.", kTail = ".tmp";
    const size_t txt = name.find(kTxt);
    if (!name.starts_with(kHead) || txt == std::string_view::npos || !name.ends_with(kTail))
        return 0;
    const std::string_view numbers = name.substr(txt + kTxt.size(), name.size() - txt - kTxt.size() - kTail.size());
    pid_t pid = 0;
    uint32_t serial = 0;
    const auto [dash, pidError] = std::from_chars(numbers.data(), numbers.data() + numbers.size(), pid);
    if (pidError != std::errc() || dash == numbers.data() + numbers.size() || *dash != '-')
        return 0;
    const auto [end, serialError] = std::from_chars(dash + 1, numbers.data() + numbers.size(), serial);
    return serialError == std::errc() && end == numbers.data() + numbers.size() && pid > 0 ? pid : 0;
}

// A new file next to path under a name no other file has; -1 when none can be made.
int CreateTemporary(const std::string& path, std::string& temp)
{
    static std::atomic<uint32_t> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = TemporaryName(path, getpid(), serial.fetch_add(1));
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    temp.clear();
    return -1;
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

void RemoveStaleDumps(const std::string& dir)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(dir.empty() ? "." : dir.c_str()), closedir);
    if (!folder)
        return;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(folder.get())) {
        const pid_t owner = TemporaryDumpOwner(entry->d_name);
        if (owner == 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        // A minute untouched: the folder may be shared with a station on another computer.
        struct stat file {};
        if (fstatat(dirfd(folder.get()), entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(file.st_mode) ||
            now - file.st_mtime < 60)
            continue;
        if (unlinkat(dirfd(folder.get()), entry->d_name, 0) == 0)
            TLog::Sys(std::string("Sys:Stale dump file removed ") + entry->d_name);
    }
}

DumpFile::DumpFile(const DumpTarget& target, const char* name)
    : name_(name), keepFree_(target.KeepFree), abandon_(target.Abandon)
{
    if (!target.On)
        return;
    path_ = target.Dir.empty() ? name_ : target.Dir + "/" + name_;
    fd_ = CreateTemporary(path_, temp_);
    if (fd_ < 0)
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
    if (fd_ >= 0) {
        Flush();
        if (!Close())
            failed_ = true;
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
    Close();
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

// At the dump's end; the dump stops (keeping what it has) at a refusal, at the disk's reserve
// or at an error.
void DumpFile::Write(std::string_view text)
{
    if (!On())
        return;
    if (abandon_ && abandon_->load(std::memory_order_relaxed)) {
        Stop("program refused");
        return;
    }
    if (!RoomFor(text.size())) {
        Stop("disk nearly full");
        return;
    }
    while (!text.empty()) {
        const ssize_t written = pwrite(fd_, text.data(), text.size(), static_cast<off_t>(end_));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failed_ = true;  // said in the log when the dump ends
            stopped_ = true;
            return;
        }
        text.remove_prefix(static_cast<size_t>(written));
        end_ += static_cast<uint64_t>(written);
    }
}

// Whether all went well.
bool DumpFile::Close()
{
    if (fd_ < 0)
        return true;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    return closed;
}

// Whether the disk keeps its reserve after bytes more; a disk that cannot tell is written on.
bool DumpFile::RoomFor(uint64_t bytes) const
{
    struct statvfs disk {};
    if (fstatvfs(fd_, &disk) != 0)
        return true;
    const uint64_t free = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
    return free >= keepFree_ && free - keepFree_ >= bytes;
}

// The file keeps what it has; the rest of the dump is dropped.
void DumpFile::Stop(const char* why)
{
    stopped_ = true;
    std::string().swap(buffer_.Text());
    TLog::Sys(std::string("Err:Dump file stopped, ") + why + " " + path_);
}

}  // namespace mivora
