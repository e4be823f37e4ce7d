#include "core/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>

#include "core/event_log.h"
#include "core/machine_state.h"

namespace mivora {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

std::atomic<int> firstSignal{0};
int wakePipe[2] = {-1, -1};
std::function<void()> emergency;

// Signal context: only a byte into the pipe; the watcher does the rest.
void OnSignal(int signo)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    (void)!write(wakePipe[1], &byte, 1);
    errno = saved;
}

std::string SignalName(int signo)
{
    switch (signo) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        case SIGPIPE:
            return "SIGPIPE";
        default:
            return std::to_string(signo);
    }
}

void Watch()
{
    unsigned char byte;
    while (read(wakePipe[0], &byte, 1) == 1) {
        const int signo = byte;
        int expected = 0;
        if (firstSignal.compare_exchange_strong(expected, signo)) {
            TLog::Sys("Usr:Signal " + SignalName(signo) + " - stop");
            PostStop();
            continue;
        }
        if (signo != SIGINT)
            continue;  // a broken pipe or a repeated TERM while stopping changes nothing
        // The stop goes out once more at once; the work still ends the safe way (standstill,
        // then everything off), which never waits long.
        TLog::Sys("Usr:Signal SIGINT again - stop now");
        if (emergency)
            emergency();
    }
}

}  // namespace

void InstallStopSignals(std::function<void()> emergencyStop)
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    emergency = std::move(emergencyStop);
    if (pipe2(wakePipe, O_CLOEXEC) != 0)
        return;
    fcntl(wakePipe[1], F_SETFL, O_NONBLOCK);
    std::thread(Watch).detach();
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signo : kSignals)
        sigaction(signo, &action, nullptr);
}

int StopSignalReceived()
{
    return firstSignal;
}

void ResetStopSignals()
{
    firstSignal = 0;
}

}  // namespace mivora
