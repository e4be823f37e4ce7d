#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/com_ports.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/message_texts.h"
#include "link/line_settings.h"
#include "link/serial_port_failure.h"

namespace mivora {

std::atomic<bool> PortOpen{false};
std::atomic<bool> LineGone{false};

namespace {
// The open device for ComWriteNow, which must not wait for the port's lock.
std::atomic<int> openFd{-1};
}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

// The process-wide port. The lock keeps a closing thread from pulling the device away
// under a reader; in normal use the transport already lets one exchange run at a time.
struct Port {
    std::mutex mutex;
    int fd = -1;
    std::string device;
    LineAssembler assembler;
};

Port& ThePort()
{
    static Port port;
    return port;
}

void CloseDevice(Port& port)
{
    if (port.fd < 0)
        return;
    openFd = -1;
    ioctl(port.fd, TIOCNXCL);  // a pseudo-terminal keeps the flag past our close otherwise
    close(port.fd);
    port.fd = -1;
}

// Opens the device read/write, not shared with any other program, existing only. -1
// with the reason when it does not open.
int OpenDevice(const std::string& path, PortOpenFailure& failure)
{
    failure = PortOpenFailure::kCannotOpen;
    if (path.empty())
        return -1;
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = PortOpenFailureOf(errno);
        return -1;
    }
    if (!isatty(fd)) {
        close(fd);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            failure = PortOpenFailure::kInUse;
        close(fd);
        return -1;
    }
    ioctl(fd, TIOCEXCL);
    return fd;
}

std::chrono::nanoseconds Remaining(Clock::time_point deadline)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
}

timespec ToTimespec(std::chrono::nanoseconds wait)
{
    return timespec{static_cast<time_t>(wait.count() / 1000000000), static_cast<long>(wait.count() % 1000000000)};
}

enum class Wait { kReadable, kTimedOut, kHungUp };

// Waits until the device has input or the deadline passes. A hang-up or error on the
// device is reported as such even when poll also calls it readable: a dead terminal is
// "readable" forever and yields nothing.
Wait WaitReadable(int fd, std::chrono::nanoseconds wait)
{
    pollfd pfd{fd, POLLIN, 0};
    const timespec ts = ToTimespec(wait);
    const int n = ppoll(&pfd, 1, &ts, nullptr);
    if (n > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return Wait::kHungUp;
    return n > 0 ? Wait::kReadable : Wait::kTimedOut;
}

void WriteAll(int fd, std::string_view bytes)
{
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return;
        const auto wait = Remaining(deadline);
        if (wait.count() <= 0)
            return;  // the other end takes nothing; the reply will be missing
        pollfd pfd{fd, POLLOUT, 0};
        const timespec ts = ToTimespec(wait);
        ppoll(&pfd, 1, &ts, nullptr);
    }
}

void ReportPortOpenError(const std::string& device, PortOpenFailure failure, bool showError)
{
    const std::string user = CurrentUserName();
    if (const std::string line = PortOpenFailureLog(failure, device, user); !line.empty())
        TLog::Sys(line);
    if (showError)
        ShowMsgDialog(PortOpenFailureText(failure, device, user), TMsgType::mtError, PortOpenFailureHelp(failure));
}

}  // namespace

int BaudRate(int baudIndex)
{
    if (baudIndex < 0 || baudIndex >= kBaudTableSize)
        return 0;
    return kBaudTable[baudIndex];
}

bool LineAssembler::Push(char byte, std::string& line)
{
    if (byte == '\r') {
        std::string text;
        for (uint8_t i = read_; i != write_; ++i)
            text += cells_[i];
        read_ = write_;
        line = std::move(text);
        return true;
    }
    cells_[write_++] = byte;
    if (write_ == read_)
        ++read_;  // full: drop the oldest character
    return false;
}

bool ComOpen(uint8_t port, uint8_t baudIndex, char parity, uint8_t dataBits, float stopBits, bool showError)
{
    Port& p = ThePort();
    std::lock_guard lock(p.mutex);
    PortOpen = false;
    CloseDevice(p);
    p.device = ComDevicePath(RGlob.ProgramDir, port);
    PortOpenFailure failure;
    p.fd = OpenDevice(p.device, failure);
    if (p.fd < 0) {
        RStatus.PortStatus = 0;
        ReportPortOpenError(p.device, failure, showError);
        return false;
    }
    ConfigureLine(p.fd, LineSettings{BaudRate(baudIndex), parity, dataBits, stopBits});
    HoldModemLinesInactive(p.fd);
    p.assembler.Clear();
    LineGone = false;
    openFd = p.fd;
    RStatus.PortStatus = 2;
    PortOpen = true;
    return true;
}

void ComClose()
{
    Port& p = ThePort();
    std::lock_guard lock(p.mutex);
    PortOpen = false;
    RStatus.PortStatus = 1;
    CloseDevice(p);
}

std::string ComDeviceName()
{
    Port& p = ThePort();
    std::lock_guard lock(p.mutex);
    return p.device;
}

void ComWrite(std::string_view text)
{
    Port& p = ThePort();
    std::lock_guard lock(p.mutex);
    if (!PortOpen || p.fd < 0)
        return;
    char stale[256];
    (void)!read(p.fd, stale, sizeof stale);  // only what has already arrived; never waits
    p.assembler.Clear();
    WriteAll(p.fd, text);
}

void ComWriteKeepingInput(std::string_view text)
{
    Port& p = ThePort();
    std::lock_guard lock(p.mutex);
    if (PortOpen && p.fd >= 0)
        WriteAll(p.fd, text);
}

void ComWriteNow(std::string_view text)
{
    const int fd = openFd;
    if (fd >= 0)
        (void)!write(fd, text.data(), text.size());
}

bool ComReadLine(int timeLimitMs, std::string& line)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    Port& p = ThePort();
    std::lock_guard lock(p.mutex);
    if (p.fd < 0) {
        std::this_thread::sleep_until(deadline);  // a closed port just runs out its time
        return false;
    }
    bool hungUp = false;
    while (!LineGone) {
        char byte;
        const ssize_t n = read(p.fd, &byte, 1);
        if (n == 1) {
            if (p.assembler.Push(byte, line))
                return true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // With reads set to return at once a terminal gives 0 bytes, not EAGAIN, when
        // nothing waits. After a hang-up the bytes that were still under way have been
        // read: nothing more will come.
        if ((n < 0 && errno != EAGAIN) || hungUp) {
            LineGone = true;
            break;
        }
        const auto wait = Remaining(deadline);
        if (wait.count() <= 0)
            return false;
        hungUp = WaitReadable(p.fd, wait) == Wait::kHungUp;
    }
    return false;
}

}  // namespace mivora
