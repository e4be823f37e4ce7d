// kpxsim: a simulated KPX unit on a pseudo-terminal. Control commands come on stdin
// (see sim/control_channel.h); SIGTERM, SIGINT, "quit" or the end of stdin stop it.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "options.h"
#include "sim/control_channel.h"
#include "sim/pty_server.h"
#include "sim/unit.h"

namespace {

using namespace mivora::sim;

// A descriptor that becomes readable when a stop signal arrives.
int StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC);
}

// Serves control lines until one says quit, stdin ends, or a stop signal comes.
void RunControl(Unit& unit, int signals, bool control)
{
    std::string pending;
    char buffer[1024];
    while (true) {
        pollfd fds[2] = {{signals, POLLIN, 0}, {control ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents == 0)
            continue;
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return;
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const ControlAnswer answer = RunControlCommand(unit, pending.substr(0, end));
            pending.erase(0, end + 1);
            std::cout << answer.text << std::flush;
            if (answer.quit)
                return;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    KpxsimOptions options;
    std::string error;
    if (!ParseKpxsimOptions(argc, argv, options, error)) {
        std::cerr << "kpxsim: " << error << "\n" << kKpxsimUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kKpxsimUsage;
        return 0;
    }
    const int signals = StopSignals();
    Unit unit(options.unit);
    PtyServer server(unit, options.pty);
    if (!server.Ok()) {
        std::cerr << "kpxsim: " << server.Error() << "\n";
        return 1;
    }
    std::cout << "ready slave=" << server.SlavePath();
    if (!server.LinkPath().empty())
        std::cout << " link=" << server.LinkPath();
    if (options.pty.baud != 0)
        std::cout << " baud=" << options.pty.baud;
    std::cout << std::endl;
    RunControl(unit, signals, options.control);
    server.Stop();
    close(signals);
    return 0;
}
