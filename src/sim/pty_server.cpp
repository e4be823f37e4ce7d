/*
 * Bridges a pseudo-terminal to a Unit. The constructor opens the devices and places the link
 * before it starts the thread, which sleeps in poll until request bytes or a wake-up byte arrive
 * and passes what it reads through Unit::Feed. Stop goes the other way: wake and join the thread,
 * remove the link, close the descriptors. Of the fields both sides use, only the running flag
 * changes while the thread lives, hence the atomic.
 */
#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "sim/line_speed.h"

namespace mivora::sim {

namespace {

std::string ErrnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Writes the replies; when the other side has stopped reading and its buffer is full,
// what does not fit within a short wait is lost, as on a real line.
void WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    // The ten waits of 10 ms are shared by the whole call and not renewed on progress, so a
    // stalled reader holds the serving thread for about 100 ms. An interrupted write is retried
    // without using one up.
    int waits = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN && waits++ < 10) {
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, 10);
        } else if (n >= 0 || errno != EINTR) {
            return;
        }
    }
}

}  // namespace

struct PtyServer::Impl {
    Impl(Unit& u, PtyServerOptions o) : unit(u), options(std::move(o)) {}

    bool Open();
    bool PlaceLink();
    void Serve();
    bool SpeedMatches() const;

    // Used from the serving thread, so the unit must outlive the server.
    Unit& unit;
    PtyServerOptions options;
    int master = -1;
    int slaveHold = -1;  // keeps the slave side open so the master never sees a hang-up
    // The thread polls the read end and Stop writes to the other, since clearing the flag alone
    // would not end a poll without timeout.
    int wake[2] = {-1, -1};
    std::string slavePath;
    std::string linkPath;
    std::string error;
    std::thread thread;
    std::atomic<bool> running{false};
};

bool PtyServer::Impl::Open()
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) {
        error = ErrnoText("posix_openpt");
        return false;
    }
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        error = ErrnoText("pseudo-terminal");
        return false;
    }
    slavePath = name;
    slaveHold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveHold < 0) {
        error = ErrnoText(name);
        return false;
    }
    // Raw from the start: an echoing terminal would send our replies back to us.
    termios tio{};
    ::tcgetattr(slaveHold, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slaveHold, TCSANOW, &tio);
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = ErrnoText("pipe");
        return false;
    }
    return true;
}

bool PtyServer::Impl::PlaceLink()
{
    if (options.linkPath.empty())
        return true;
    namespace fs = std::filesystem;
    const fs::path link(options.linkPath);
    std::error_code ec;
    if (link.has_parent_path())
        fs::create_directories(link.parent_path(), ec);
    // Looks at the name itself without following it, so a dangling link is replaced too.
    const auto status = fs::symlink_status(link, ec);
    if (fs::exists(status) && !fs::is_symlink(status)) {
        error = options.linkPath + ": exists and is not a link";
        return false;
    }
    fs::remove(link, ec);
    // Overwrites ec, so an earlier failure to make the folder or remove the old link shows only if
    // the link cannot be made.
    fs::create_symlink(slavePath, link, ec);
    if (ec) {
        error = options.linkPath + ": " + ec.message();
        return false;
    }
    linkPath = options.linkPath;
    return true;
}

// The slave side's line speed is what the program on the other end set; a unit that
// listens at another rate hears only framing errors.
bool PtyServer::Impl::SpeedMatches() const
{
    if (options.baud == 0)
        return true;
    return LineSpeed(master) == options.baud;
}

void PtyServer::Impl::Serve()
{
    char buffer[4096];
    while (running.load()) {
        pollfd fds[2] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            break;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        // Checked after the read, so bytes that came at the wrong speed are consumed and dropped,
        // not answered later.
        if (!SpeedMatches())
            continue;
        const std::string replies = unit.Feed(std::string_view(buffer, static_cast<size_t>(n)));
        if (!replies.empty())
            WriteAll(master, replies);
    }
}

PtyServer::PtyServer(Unit& unit, PtyServerOptions options) : impl_(std::make_unique<Impl>(unit, std::move(options)))
{
    if (!impl_->Open() || !impl_->PlaceLink()) {
        Stop();
        return;
    }
    // Set before the thread starts, or Serve could find it false and return at once.
    impl_->running = true;
    impl_->thread = std::thread([this] { impl_->Serve(); });
}

PtyServer::~PtyServer()
{
    Stop();
}

bool PtyServer::Ok() const
{
    return impl_->running.load();
}
const std::string& PtyServer::Error() const
{
    return impl_->error;
}
const std::string& PtyServer::SlavePath() const
{
    return impl_->slavePath;
}
const std::string& PtyServer::LinkPath() const
{
    return impl_->linkPath;
}

void PtyServer::Stop()
{
    Impl& s = *impl_;
    if (s.running.exchange(false)) {
        const char byte = 0;
        (void)!::write(s.wake[1], &byte, 1);
    }
    if (s.thread.joinable())
        s.thread.join();
    // Done while the terminal is still open: once closed, its device name could go to another
    // terminal, and a link to that would look like ours.
    if (!s.linkPath.empty()) {
        // Only our own link goes; someone may have pointed the name elsewhere meanwhile.
        std::error_code ec;
        if (std::filesystem::read_symlink(s.linkPath, ec) == s.slavePath) {
            std::filesystem::remove(s.linkPath, ec);
        }
        s.linkPath.clear();
    }
    // Closed only after the join, as the thread polls and reads these. The -1 lets a repeated
    // call, or one after a failed Open, skip them.
    for (int* fd : {&s.master, &s.slaveHold, &s.wake[0], &s.wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

}  // namespace mivora::sim
