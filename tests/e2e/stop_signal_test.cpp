// Ending mivora-cli by a signal while the machine works: the signal is the operator's
// stop. The unit is stopped with "H", the spindle and outputs go off, the work ends the
// normal way, the event log is saved and the process exits non-zero. Checked on the
// simulated unit, as the process leaves it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "config/default_config.h"
#include "config/machine_params.h"
#include "core/com_ports.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "sim/pty_server.h"
#include "sim/unit.h"

namespace mivora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct SignalCase {
    const char* name;
    const char* command;  // mivora-cli arguments before --program-dir
    int signo;
    bool spindle;  // the work switches the spindle on before the signal
};
void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class StopSignalTest : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override
    {
        if (!fs::exists(fs::path(MIVORA_BIN_DIR) / "mivora-cli"))
            GTEST_SKIP() << "mivora-cli is not built";
        char pattern[] = "/tmp/mivora-signal-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        InitDefaultCfg();
        SetProgramDir(dir_.string());
        RGlob.Vymena.ParkAfterCyyle = false;
        ASSERT_TRUE(MachineParamSave(RGlob.CfgFileName));
        fs::copy_file(fs::path(MIVORA_SOURCE_DIR) / "data" / "Gcode.gcfg", dir_ / "Gcode.gcfg");
        std::ofstream(dir_ / "part.nc") << "T1\nG0 X10 Y10 Z0\nM3 S2000\nG1 X150 Y150 F300\nG1 X10 Y10\n";
        sim::UnitOptions o;
        o.counterAtPosition = true;
        o.start = {5, 5, 0};
        unit_ = std::make_unique<sim::Unit>(o);
        server_ = std::make_unique<sim::PtyServer>(*unit_, sim::PtyServerOptions{ComLinkPath(dir_.string(), 1), 0});
        ASSERT_TRUE(server_->Ok()) << server_->Error();
    }
    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (server_)
            server_->Stop();
        SetProgramDir({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void Start(const std::string& arguments)
    {
        const std::string command = std::string(MIVORA_BIN_DIR) + "/mivora-cli " + arguments + " --program-dir " +
                                    dir_.string() + " >" + (dir_ / "out.txt").string() + " 2>&1";
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            const std::string line = "cd " + dir_.string() + " && exec " + command;
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // Waits until the machine moves (and runs the spindle when asked).
    bool WaitWorking(bool spindle)
    {
        const auto limit = Clock::now() + 20s;
        while (Clock::now() < limit) {
            const sim::UnitState s = unit_->State();
            if (s.queued > 0 && (!spindle || s.converterPermille > 0))
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Waits for the process to end; its exit code, -1 when it did not end in time.
    int WaitExit(std::chrono::seconds limit)
    {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    std::string Read(const fs::path& file) const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Everything the saved logs hold.
    std::string SavedLogs() const
    {
        std::string all;
        if (fs::exists(dir_ / "Logs"))
            for (const auto& entry : fs::directory_iterator(dir_ / "Logs"))
                all += Read(entry.path());
        return all;
    }

    fs::path dir_;
    std::unique_ptr<sim::Unit> unit_;
    std::unique_ptr<sim::PtyServer> server_;
    pid_t pid_ = -1;
};

TEST_P(StopSignalTest, SignalStopsTheMachineAndEndsTheWorkNormally)
{
    const SignalCase& c = GetParam();
    Start(std::string(c.command));
    ASSERT_TRUE(WaitWorking(c.spindle)) << Read(dir_ / "out.txt");
    const auto sent = Clock::now();
    ASSERT_EQ(kill(pid_, c.signo), 0);

    // Within 2 s the machine stands with everything off.
    bool still = false;
    while (!still && Clock::now() - sent < 2s) {
        const sim::UnitState s = unit_->State();
        std::this_thread::sleep_for(50ms);
        const sim::UnitState later = unit_->State();
        still =
            later.position == s.position && later.queued == 0 && later.outputs == 0xFF && later.converterPermille == 0;
    }
    EXPECT_TRUE(still) << Read(dir_ / "out.txt");
    const int code = WaitExit(10s);
    EXPECT_EQ(code, 128 + c.signo) << Read(dir_ / "out.txt");
    EXPECT_NE(SavedLogs().find("Usr:Signal"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StopSignalTest,
    ::testing::Values(SignalCase{"RunTerm", "run part.nc --referenced --intr continue", SIGTERM, true},
                      SignalCase{"RunInterrupt", "run part.nc --referenced --intr continue", SIGINT, true},
                      SignalCase{"RunHangUp", "run part.nc --referenced", SIGHUP, true},
                      SignalCase{"RefInterrupt", "ref", SIGINT, false},
                      SignalCase{"MeasureTerm", "measure 1 --no-button", SIGTERM, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A second Ctrl-C does not wait for the normal end: "H" goes out at once and the process
// exits.
using SecondInterruptTest = StopSignalTest;
TEST_F(SecondInterruptTest, SecondInterruptStopsTheUnitAndExitsAtOnce)
{
    Start("run part.nc --referenced");
    ASSERT_TRUE(WaitWorking(true)) << Read(dir_ / "out.txt");
    unit_->ClearLog();
    ASSERT_EQ(kill(pid_, SIGINT), 0);
    std::this_thread::sleep_for(5ms);
    ASSERT_EQ(kill(pid_, SIGINT), 0);
    EXPECT_EQ(WaitExit(2s), 128 + SIGINT) << Read(dir_ / "out.txt");
    EXPECT_GE(unit_->ExecutedCount("0H"), 1u);
    EXPECT_NE(SavedLogs().find("Usr:Signal SIGINT again"), std::string::npos);
}

// After a communication failure the cycle's idea of the position is not the machine's:
// the summary reads it again, and says it is unknown while the unit does not answer.
using FailedRunTest = StopSignalTest;
TEST_F(FailedRunTest, PositionAfterACommunicationFailureIsUnknownUntilReadAgain)
{
    Start("run part.nc --referenced");
    ASSERT_TRUE(WaitWorking(true)) << Read(dir_ / "out.txt");
    sim::FaultOptions silent;
    silent.silent = true;
    unit_->SetFaults(silent);
    EXPECT_EQ(WaitExit(20s), 1);
    const std::string out = Read(dir_ / "out.txt");
    EXPECT_NE(out.find("výsledek: chyba komunikace"), std::string::npos) << out;
    EXPECT_NE(out.find("poloha: neznámá (naposledy přečteno: X="), std::string::npos) << out;
}

}  // namespace
}  // namespace mivora
