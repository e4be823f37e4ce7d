#include "setup_sim.h"

#include <cmath>
#include <cstdlib>
#include <thread>

#include "config/default_config.h"
#include "core/com_ports.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "link/commands.h"
#include "link/connection.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "machine/measurement_state.h"
#include "machine/referencing_state.h"

namespace mivora::test {

namespace {
constexpr double kTimeScale = 40.0;
constexpr int kShortLimitMs = 100;
}  // namespace

void SetupSimTest::SetUp()
{
    char pattern[] = "/tmp/mivora-setup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ComClose();
    ResetMachineState();
    ResetReferencingState();
    ResetMeasurementState();
    TLog::Reset();
    ResetMsgPort();
    InitDefaultCfg();
    SetProgramDir(dir_.string());
    SetIpIdKpx("00000000");
    RGlob.ErrSleep = 1;
    RGlob.TimeLimitH = kShortLimitMs;
    RGlob.TimeLimitX = kShortLimitMs;
    RGlob.TimeLimitP = kShortLimitMs;
    RGlob.TimeLimitCmd = kShortLimitMs;
    RGlob.PosSleep = 0;
    RGlob.StatTimInterval = 5;
    SetPacketMode(false);
}

void SetupSimTest::TearDown()
{
    ComClose();
    SetPacketMode(false);
    LinkReady = false;
    if (server_)
        server_->Stop();
    server_.reset();
    unit_.reset();
    SetProgramDir({});
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void SetupSimTest::Connect(const std::function<void(sim::UnitOptions&)>& adjust)
{
    sim::UnitOptions options;
    options.clock = sim::ClockMode::Scaled;
    options.timeScale = kTimeScale;
    options.stepsPerMm = {KrNaMm.x, KrNaMm.y, KrNaMm.z};
    options.limits = {Limity.x, Limity.y, Limity.z};
    options.refAtOrigin = {RefOrig.x, RefOrig.y, RefOrig.z};
    if (adjust)
        adjust(options);
    unit_ = std::make_unique<sim::Unit>(options);
    server_ = std::make_unique<sim::PtyServer>(*unit_, sim::PtyServerOptions{ComLinkPath(dir_.string(), 1), 0});
    ASSERT_TRUE(server_->Ok()) << server_->Error();
    ComPort = 1;
    RefreshLinkSettings();
    ASSERT_TRUE(KpxConnect(false));
    UpdateDerivedMotion();
    OsyInt counts;
    ASSERT_TRUE(ReadMachinePosition(counts));
    CountPos = counts;
    FyzickaPoloha = LiveFyzickaPoloha.Load();
    LastAbs = NewAbs = OldAbs = counts;
    unit_->ClearLog();
}

bool SetupSimTest::TickUntil(const std::function<void()>& tick, const std::function<bool()>& done,
                             std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (tick)
            tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void SetupSimTest::ExpectCountersMatchTruePosition()
{
    OsyInt counts;
    ASSERT_TRUE(ReadMachinePosition(counts));
    const sim::Axes truth = unit_->Position();
    const int32_t c[3] = {counts.x, counts.y, counts.z};
    const double k[3] = {KrNaMm.x, KrNaMm.y, KrNaMm.z};
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(c[a] / k[a], truth[a], 1.0 / k[a] + 1e-9) << "axis " << a;
}

std::vector<std::string> SetupSimTest::Executed() const
{
    std::vector<std::string> commands;
    for (const sim::LogEntry& entry : unit_->Log())
        if (entry.command.size() < 2 || entry.command[1] != '>')
            commands.push_back(entry.command);
    return commands;
}

std::vector<std::string> SetupSimTest::LogLines(const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : TLog::SysLines()) {
        const auto close = line.find("] ");
        if (close == std::string::npos)
            continue;
        const std::string event = line.substr(close + 2);
        if (event.rfind(prefix, 0) == 0)
            lines.push_back(event);
    }
    return lines;
}

}  // namespace mivora::test
