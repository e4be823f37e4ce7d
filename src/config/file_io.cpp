/*
 * Reads text files whole into decoded lines and resolves symbolic links one hop at a time; a
 * failing file call comes back as a result, not as an exception.
 */
#include "config/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "config/text_encoding.h"

namespace mivora {
namespace {

std::string ErrnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}  // namespace

bool FileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FollowLinks(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        // A path that does not exist counts as no link too, so it comes back as it is and a first
        // save can create it.
        if (!fs::is_symlink(current, error))
            return current.string();
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            return current.string();
        // For a link /a/cfg to ../b/x this gives /a/../b/x, left for the system to resolve.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return path;
}

bool ReadDecodedLines(const std::string& path, std::vector<std::string>& lines, std::string& error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText("open");
        return false;
    }
    std::string bytes;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The text is taken before close, which may overwrite errno.
            error = ErrnoText("read");
            ::close(fd);
            return false;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // Assigned only after a complete read, so a failure leaves the caller's lines alone.
    lines = SplitLines(DecodeText(bytes));
    return true;
}

}  // namespace mivora
