#pragma once
// mivora-cli as a process of its own against the simulated unit on a pseudo-terminal, in a
// temporary program folder with the default parameter file and part.nc: started, signalled,
// waited for, and its output and saved logs read back.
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

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class CliProcessTest : public ::testing::Test {
protected:
    // The program part.nc and the simulated time's speed; a test changes them before SetUp.
    virtual std::string Program() const { return "T1\nG0 X10 Y10 Z0\nM3 S2000\nG1 X150 Y150 F300\nG1 X10 Y10\n"; }
    virtual double TimeScale() const { return 1.0; }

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
        std::ofstream(dir_ / "part.nc") << Program();
        sim::UnitOptions o;
        o.counterAtPosition = true;
        o.start = {5, 5, 0};
        o.timeScale = TimeScale();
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

}  // namespace mivora
