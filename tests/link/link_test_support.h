#pragma once
// Shared pieces of the link tests: a temporary program folder, a fresh link state with
// short time limits, and the two kinds of unit on the other end of a pseudo-terminal
// that a COM number resolves to: the simulator (sim::PtyServer) and a scripted peer
// whose answers a test decides line by line.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/line_settings.h"
#include "support/sim_port_test.h"

namespace mivora::test {

// Short waits: a lost reply costs a few milliseconds instead of a tenth of a second.
inline constexpr int kShortLimitMs = 25;

// A pseudo-terminal served by the test: every request line (CR removed) goes to the
// handler, whose non-empty answer goes back as one line (CR added).
class ScriptedPeer {
public:
    using Handler = std::function<std::string(const std::string& line)>;
    ScriptedPeer(const std::string& linkPath, Handler handler);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;
    // Every request line received so far.
    std::vector<std::string> Lines() const;
    // Bytes as they arrived, CRs included.
    std::string Raw() const;
    // How the program set up its side of the terminal.
    LineState SlaveLineState() const;

private:
    void Serve();
    Handler handler_;
    int master_ = -1;
    int slaveHold_ = -1;
    int wake_[2] = {-1, -1};
    std::string link_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::string raw_;
    std::thread thread_;
};

// A fixture with a temporary program folder (RGlob.ProgramDir) and a reset link:
// default station settings with short time limits, port closed, link not ready.
class LinkTest : public SimPortTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A simulator for a scripted peer to pass lines to (sim::Unit::Request).
    sim::Unit& MakeUnit(sim::UnitOptions options = {});
    // Serves a scripted peer at COM `com`.
    ScriptedPeer& ServeScript(ScriptedPeer::Handler handler, int com = 1);
    // Opens COM `com` at 115200 Bd, refreshes the transport's settings and marks the
    // link ready, as a connection would.
    void OpenLink(int com = 1);

    std::unique_ptr<ScriptedPeer> peer_;
};

// A scripted peer that also answers the repeat request ("!0>") as a unit does: the last
// other request (frame without "!") and the answer it got. Packet frames count as one
// request, the "*E" entry.
ScriptedPeer::Handler WithRepeatRequest(ScriptedPeer::Handler handler);

}  // namespace mivora::test
