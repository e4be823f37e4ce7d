/*
 * Drives the simulated unit over real pseudo-terminals, first through a PtyServer inside the test
 * process and then through kpxsim as a child process. OpenLine opens the link like a serial
 * device, Exchange writes one request ended by CR, and ReadLine gathers the answer up to a line
 * end or its deadline. ReadLine also reads the child's standard output, so serial replies and
 * control answers take the same path. Each test declares its TempDir first, so the folder is
 * removed last, after the server has let go of the link.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/pty_server.h"
#include "sim/unit.h"

extern char** environ;

namespace mivora::sim {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
struct TempDir {
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "kpxsim-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's, so it needs the string's own writable
        // buffer.
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// Reads until a line end (CR or LF) arrives or the time is up; "" on time-out.
std::string ReadLine(int fd, int timeoutMs)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd in{fd, POLLIN, 0};
        // Polling in 10 ms slices brings the loop back to its deadline, and keeps read from
        // blocking on the child's pipe, which is not opened non-blocking.
        if (::poll(&in, 1, 10) <= 0)
            continue;
        char c;
        if (::read(fd, &c, 1) != 1)
            continue;
        if (c == '\r' || c == '\n')
            return line;
        line += c;
    }
    // A line cut off by the deadline is dropped, so a caller never sees half a reply.
    return {};
}

// Opens a serial device the way the station does: raw, at the given speed.
int OpenLine(const std::string& path, speed_t speed)
{
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, speed);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

std::string Exchange(int fd, const std::string& request, int timeoutMs = 2000)
{
    const std::string frame = request + "\r";
    EXPECT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    return ReadLine(fd, timeoutMs);
}

TEST(PtyServer, ServesAtItsOneLineSpeedThroughALink)
{
    TempDir dir;
    const std::string link = (dir.path / "ports" / "COM4").string();
    Unit unit;
    PtyServer server(unit, {link, 115200});
    ASSERT_TRUE(server.Ok()) << server.Error();
    EXPECT_EQ(fs::read_symlink(link).string(), server.SlavePath());

    const int fd = OpenLine(link, B115200);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Exchange(fd, "!0Q"), "0 A1B2C3D4");
    unit.Press(7);  // the test thread and the serving thread share the unit
    // 7F is 0111 1111: the pressed input 7 reads as a cleared bit 7, the others stay 1.
    EXPECT_EQ(Exchange(fd, "!0I1"), "0 7F");
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfsetspeed(&tio, B9600);
    ::tcsetattr(fd, TCSANOW, &tio);
    // Silence is the expected result, so the wait is cut from 2000 ms to 150 ms.
    EXPECT_EQ(Exchange(fd, "!0Q", 150), "");  // another speed: the unit hears only noise
    ::close(fd);

    server.Stop();
    // symlink_status looks at the link itself; plain exists would follow it and also report false
    // for a link left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST(PtyServer, RefusesToReplaceAFile)
{
    TempDir dir;
    const std::string path = (dir.path / "COM1").string();
    {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the server looks at the path.
        std::ofstream(path) << "not a link";
    }
    Unit unit;
    PtyServer server(unit, {path, 0});
    EXPECT_FALSE(server.Ok());
    EXPECT_NE(server.Error().find("not a link"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(path));
}

// kpxsim as the station meets it: a COM link in the program folder, the unit on the
// other end, the control channel on stdin and a clean end on SIGTERM.
TEST(Kpxsim, ServesAComPortAndTakesControlCommands)
{
    TempDir dir;
    // The child reads toSim[0] as its standard input and writes fromSim[1] as its standard output;
    // the test keeps the opposite ends.
    int toSim[2], fromSim[2];
    ASSERT_EQ(::pipe(toSim), 0);
    ASSERT_EQ(::pipe(fromSim), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toSim[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromSim[1], STDOUT_FILENO);
    // A child holding the write end of its own input would never see that input end.
    posix_spawn_file_actions_addclose(&actions, toSim[1]);
    posix_spawn_file_actions_addclose(&actions, fromSim[0]);
    const std::string binary = std::string(MIVORA_BIN_DIR) + "/kpxsim";
    const std::string programDir = dir.path.string();
    const char* argv[] = {binary.c_str(), "--com",   "2",       "--program-dir", programDir.c_str(),
                          "--time-scale", "instant", "--start", "10,20,-5",      nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toSim[0]);
    ::close(fromSim[1]);

    const std::string link = (dir.path / "ports" / "COM2").string();
    // The ready line is the signal that the link exists, so it must be read before the link is
    // opened.
    const std::string ready = ReadLine(fromSim[0], 5000);
    EXPECT_EQ(ready.rfind("ready slave=/dev/", 0), 0u) << ready;
    EXPECT_NE(ready.find("link=" + link), std::string::npos) << ready;

    const int fd = OpenLine(link, B115200);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Exchange(fd, "!0L1000,0,-200"), "0");
    EXPECT_EQ(Exchange(fd, "!0L0"), "0");
    EXPECT_EQ(Exchange(fd, "!0P4"), "0 1000,0,-200,");
    ::close(fd);

    auto control = [&](const std::string& line) {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(toSim[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        return ReadLine(fromSim[0], 5000);
    };
    EXPECT_EQ(control("press stop"), "ok");
    EXPECT_EQ(control("fault corrupt 2"), "error: bad value 2");
    const std::string state = control("state");
    // From the start 10,20,-5, 1000 counts move X by 5, which is 200 counts per unit. The -200
    // counts of Z move it by +1 to -4: the Z counter runs against the position.
    EXPECT_EQ(state.rfind("state pos=15.000,20.000,-4.000 counter=1000,0,-200 inputs=7F7F", 0), 0u) << state;

    ::kill(pid, SIGTERM);
    int status = 0;
    // waitpid returns only once the child is gone, so the link is checked after its clean-up has
    // run.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    ::close(toSim[1]);
    ::close(fromSim[0]);
}

}  // namespace
}  // namespace mivora::sim
