/*
 * Plays the unit's end of a serial line on a pseudo-terminal and prepares the link's global
 * settings for each test. A thread of the peer cuts the incoming bytes into lines at CR, records
 * them, asks the test's handler and writes its answers back; the test reads the records under the
 * same mutex. SetUp comes first, then a peer is served, and OpenLink follows once the COM link
 * exists.
 */
#include "link_test_support.h"
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/serial_port.h"
#include "link/transport.h"

namespace mivora::test {

ScriptedPeer::ScriptedPeer(const std::string& linkPath, Handler handler) : handler_(std::move(handler)), link_(linkPath)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(master_, 0);
    char name[128];
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    EXPECT_EQ(ptsname_r(master_, name, sizeof name), 0);
    // Holding the slave open keeps the master from reporting a hangup whenever the program closes
    // its port, which would make poll return at once, over and over.
    slaveHold_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    tcgetattr(slaveHold_, &tio);
    // In the default mode the terminal would echo the answers back to the master and turn their CR
    // into LF.
    cfmakeraw(&tio);
    tcsetattr(slaveHold_, TCSANOW, &tio);
    EXPECT_EQ(pipe2(wake_, O_CLOEXEC | O_NONBLOCK), 0);
    std::filesystem::create_directories(std::filesystem::path(linkPath).parent_path());
    std::filesystem::remove(linkPath);
    std::filesystem::create_symlink(name, linkPath);
    // The thread starts last because Serve uses the descriptors and the pipe set up above.
    thread_ = std::thread([this] { Serve(); });
}

ScriptedPeer::~ScriptedPeer()
{
    // The byte wakes poll, which waits without a time limit; the descriptors are closed only after
    // the thread has ended.
    const char byte = 0;
    (void)!write(wake_[1], &byte, 1);
    thread_.join();
    std::error_code ec;
    std::filesystem::remove(link_, ec);
    for (int fd : {master_, slaveHold_, wake_[0], wake_[1]})
        close(fd);
}

// A read may end in the middle of a request, so the rest waits in partial: "!0?\r!0" yields the
// line "!0?" and keeps "!0" for the next read.
void ScriptedPeer::Serve()
{
    std::string partial;
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        std::string replies;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\r') {
                partial += buffer[i];
                continue;
            }
            {
                // The lock ends before the handler runs, so a handler may itself call Lines().
                std::lock_guard lock(mutex_);
                lines_.push_back(partial);
            }
            const std::string reply = handler_(partial);
            if (!reply.empty())
                replies += reply + "\r";
            partial.clear();
        }
        {
            // Stored before the answers are written, so a test that has received an answer finds
            // the request's bytes in Raw().
            std::lock_guard lock(mutex_);
            raw_.append(buffer, static_cast<size_t>(n));
        }
        if (!replies.empty())
            (void)!write(master_, replies.data(), replies.size());
    }
}

std::vector<std::string> ScriptedPeer::Lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

std::string ScriptedPeer::Raw() const
{
    std::lock_guard lock(mutex_);
    return raw_;
}

LineState ScriptedPeer::SlaveLineState() const
{
    LineState state;
    EXPECT_TRUE(ReadLineState(master_, state));  // on a master it reads the slave's settings
    return state;
}

void LinkTest::SetUp()
{
    SimPortTest::SetUp();
    SetProgramDir(dir_.string());
    RGlob.IpIdKpx = "00000000";
    RGlob.MaxPortNum = 100;
    RGlob.MaxSysLogCount = 9999;
    RGlob.ErrAtempts = 3;
    ShortTimeLimits(kShortLimitMs);
    ComType = 0;
    ComPort = 1;
    Baud = 4;
    PackEn = true;
    PackLen = 12;
    CheckSum = false;
    AutoConnect = true;
    AutoSearch = true;
    IpAdr = '0';
    CntAdr = '0';
    FrekvAdr = '7';
    KrNaMm = Osy{200, 200, 200};
    LinkTiming timing;
    // Twice 25 gives a packet 50 ms to be answered.
    timing.packetReplyLimit = 2 * kShortLimitMs;
    timing.discardLimit = 2;
    timing.errorPause = 1;
    timing.packetErrorPause = 1;
    timing.packetRetryPause = 1;
    timing.checkSumModeLimit = kShortLimitMs;
    SetLinkTiming(timing);
    ResetPackets();
    RefreshLinkSettings();
}

void LinkTest::TearDown()
{
    // The peer's thread reads the test's locals and the unit: it ends first.
    peer_.reset();
    SimPortTest::TearDown();
    ExchangeBusy = false;
}

sim::Unit& LinkTest::MakeUnit(sim::UnitOptions options)
{
    unit_ = std::make_unique<sim::Unit>(std::move(options));
    return *unit_;
}

ScriptedPeer& LinkTest::ServeScript(ScriptedPeer::Handler handler, int com)
{
    peer_ = std::make_unique<ScriptedPeer>(ComLink(com), std::move(handler));
    return *peer_;
}

void LinkTest::OpenLink(int com)
{
    ASSERT_TRUE(ComOpen(static_cast<uint8_t>(com), 4, 'n', 8, 1, false));
    // Repeated after SetUp because a test may have changed settings such as CheckSum in between.
    RefreshLinkSettings();
    LinkReady = true;
}

// After "!0C100" was answered "0", the request "!0>" gets "0 >0C100=0". The pair is held by a
// shared pointer so that copies of the handler share one memory.
ScriptedPeer::Handler WithRepeatRequest(ScriptedPeer::Handler handler)
{
    auto last = std::make_shared<std::pair<std::string, std::string>>();
    return [handler = std::move(handler), last](const std::string& line) {
        if (line.size() == 3 && line[2] == '>')
            return "0 >" + last->first + "=" + last->second;
        std::string reply = handler(line);
        // Unanswered lines are not remembered, so a packet whose inner frames get no answer is
        // represented by its "*E" frame.
        if (!reply.empty())
            *last = {line.substr(1), reply};
        return reply;
    };
}

}  // namespace mivora::test
