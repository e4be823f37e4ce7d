/*
 * Reads and replaces whole files through POSIX calls and streams. WriteTextLines joins its lines
 * into one buffer and passes it to WriteFileReplacing, which fills a temporary file and renames it
 * over the target. Each step there runs only while the earlier ones succeeded, and the first
 * failure supplies the error text.
 */
#include "core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace mivora {
namespace {

std::string ErrnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // "/a.txt" has its slash at index 0, where substr would give an empty name instead of the
    // root; "logs/a.txt" gives "logs".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // write may take fewer bytes than asked, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A new, exclusively created file beside path; its name is unique within this process
// and tried again should a stale file of a crashed run hold it.
int CreateTemporaryBeside(const std::string& path, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another attempt; other errors go back to the caller
        // with errno intact.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text.append(line).append("\r\n");
    std::string error;
    // Log files are rewritten often; they are not worth a disk flush each time.
    return WriteFileReplacing(path.string(), text, error, false);
}

bool ReadTextLines(const std::filesystem::path& path, const std::function<void(std::string_view)>& onLine)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        std::string_view view(line);
        if (first && view.starts_with("\xEF\xBB\xBF"))
            view.remove_prefix(3);
        first = false;
        // getline removes only the LF, so a CRLF line still ends in CR here.
        if (view.ends_with('\r'))
            view.remove_suffix(1);
        // The view points into line, which the next getline overwrites, so onLine must copy what
        // it wants to keep.
        onLine(view);
    }
    return true;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error, bool sync)
{
    std::string tempPath;
    int fd = CreateTemporaryBeside(path, tempPath);
    if (fd < 0) {
        error = ErrnoText("create " + tempPath);
        return false;
    }
    struct stat old;
    bool ok = true;
    // The umask may have narrowed the mode given to open, so the old file's bits are set
    // explicitly; 07777 strips the file type from st_mode.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0)
        ok = false, error = ErrnoText("chmod " + tempPath);
    if (ok && !WriteAll(fd, bytes))
        ok = false, error = ErrnoText("write " + tempPath);
    if (ok && sync && ::fsync(fd) != 0)
        ok = false, error = ErrnoText("sync " + tempPath);
    // Closes the descriptor even after a failure, but keeps the earlier error text. Close can
    // itself report a failed write, so it comes before the rename.
    if (::close(fd) != 0 && ok)
        ok = false, error = ErrnoText("close " + tempPath);
    // Both names are in one folder, so the rename swaps the file in a single step.
    if (ok && ::rename(tempPath.c_str(), path.c_str()) != 0)
        ok = false, error = ErrnoText("rename to " + path);
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    if (!sync)
        return true;
    // The new name must survive a power cut too; a folder that cannot be synced is no error.
    int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace mivora
