/*
 * Sets up and clears what link tests share: a temporary program folder, the global link and
 * machine state, and a simulated unit behind a COM link. SetUp resets the globals, ServeSim then
 * builds the unit and the server on top of it, and TearDown takes them apart in reverse. The free
 * functions choose the unit's clock, shorten the request limits and filter the two logs for
 * comparison.
 */
#include "support/sim_port_test.h"

#include <cstdlib>

#include "core/com_ports.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "link/serial_port.h"
#include "link/transport.h"

namespace mivora::test {

void SimPortTest::SetUp()
{
    char pattern[] = "/tmp/mivora-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ComClose();
    SetPacketMode(false);
    ResetMachineState();
    TLog::Reset();
    ResetMsgPort();
}

void SimPortTest::TearDown()
{
    ComClose();
    SetPacketMode(false);
    LinkReady = false;
    if (server_)
        server_->Stop();
    server_.reset();
    // The unit goes after the server, whose thread works on it.
    unit_.reset();
    SetProgramDir({});
    // With an error code remove_all reports a failure here instead of throwing out of the
    // teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string SimPortTest::ComLink(int com) const
{
    return ComLinkPath(dir_.string(), com);
}

sim::Unit& SimPortTest::ServeSim(sim::UnitOptions options, int com, int baud)
{
    unit_ = std::make_unique<sim::Unit>(std::move(options));
    server_ = std::make_unique<sim::PtyServer>(*unit_, sim::PtyServerOptions{ComLink(com), baud});
    EXPECT_TRUE(server_->Ok()) << server_->Error();
    return *unit_;
}

void SimPortTest::LinkToNothing(int com) const
{
    std::filesystem::create_directories(dir_ / "ports");
    // A symbolic link may name a target that does not exist, so creating it succeeds and only
    // opening it fails.
    std::filesystem::create_symlink("/dev/nonexistent-mivora", ComLink(com));
}

sim::UnitOptions ScaledUnit()
{
    sim::UnitOptions options;
    options.clock = sim::ClockMode::Scaled;
    options.timeScale = kSimTimeScale;
    return options;
}

sim::UnitOptions InstantUnit()
{
    sim::UnitOptions options;
    options.clock = sim::ClockMode::Instant;
    return options;
}

void ShortTimeLimits(int ms)
{
    RGlob.ErrSleep = 1;
    RGlob.TimeLimitH = RGlob.TimeLimitX = RGlob.TimeLimitP = RGlob.TimeLimitCmd = ms;
    RGlob.PosSleep = 0;
}

std::vector<std::string> LogLines(const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : TLog::SysLines()) {
        // The text after the first "] " is compared and returned; an empty prefix takes each line
        // that has this mark.
        const size_t start = line.find("] ");
        if (start != std::string::npos && line.compare(start + 2, prefix.size(), prefix) == 0)
            lines.push_back(line.substr(start + 2));
    }
    return lines;
}

std::vector<std::string> ExecutedCommands(const sim::Unit& unit)
{
    std::vector<std::string> commands;
    for (const sim::LogEntry& entry : unit.Log())
        if (entry.command.size() < 2 || entry.command[1] != '>')
            commands.push_back(entry.command);
    return commands;
}

}  // namespace mivora::test
