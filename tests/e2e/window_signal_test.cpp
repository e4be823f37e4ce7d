// Ending the station's window by a signal while a program runs: the signal is the operator's
// stop. Here the program waits at its first tool change for the operator, who is not there:
// the run ends where the machine stands (the program goes no further), the window closes
// without asking, the event log and the job journal are saved, the job stays resumable and
// the process exits 128+signal. (A signal under a running cut is tested in the window's own
// tests.) The window runs as a process of its own under xvfb-run, on a virtual X server of
// its own (no window test on the shared display loses its focus to it); without xvfb-run on
// the offscreen platform.
#include <cstdlib>
#include <fstream>

#include "cli_process.h"
#include "machine/job_journal.h"

namespace mivora {
namespace {

constexpr int kStartInput = 6;

class WindowSignalTest : public CliProcessTest, public ::testing::WithParamInterface<int> {
protected:
    // The window connects to COM1 by itself and waits for nobody: no search, no referencing,
    // no update check, no referencing required, a load dialog closes itself; the Start
    // button is wired to an input.
    void SetUp() override
    {
        CliProcessTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!fs::exists(fs::path(MIVORA_BIN_DIR) / "mivora"))
            GTEST_SKIP() << "mivora is not built";
        ComPort = 1;
        AutoConnect = true;
        AutoSearch = false;
        RGlob.OnStartRefer = false;
        RGlob.CheckUpdates = false;
        RGlob.RequireRefmoveOk = false;
        RGlob.AutoClose = true;
        RGlob.AutoCloseDelay = 0.2;
        RGlob.InputStart = true;
        RGlob.InStartNum = kStartInput;
        IntrEnable = 0;
        IntrPolarita = 0;  // pressed = 0
        RGlob.OnIntrUp = false;
        ASSERT_TRUE(MachineParamSave(RGlob.CfgFileName));
    }

    void TearDown() override
    {
        if (window_ > 0 && window_ != pid_)
            kill(window_, SIGKILL);
        CliProcessTest::TearDown();
    }

    void StartWindow()
    {
        const bool xvfb = fs::exists("/usr/bin/xvfb-run");
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            if (!xvfb)
                setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const std::string line = "cd " + dir_.string() + " && exec " +
                                     (xvfb ? "xvfb-run -a -s '-screen 0 1280x1024x24' " : "") + MIVORA_BIN_DIR +
                                     "/mivora --program-dir " + dir_.string() + " --program part.nc >" +
                                     (dir_ / "out.txt").string() + " 2>&1";
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        window_ = xvfb ? ChildNamed(pid_, "mivora") : pid_;
        ASSERT_GT(window_, 0) << "mivora did not start under xvfb-run";
    }

    // The child of `parent` whose command is `name` (xvfb-run starts the window as its
    // child and ends with its exit code); -1 when none appears in time.
    static pid_t ChildNamed(pid_t parent, const std::string& name)
    {
        const auto limit = Clock::now() + 20s;
        while (Clock::now() < limit) {
            for (const auto& entry : fs::directory_iterator("/proc")) {
                std::ifstream stat(entry.path() / "stat");
                std::string pid, comm, state;
                pid_t ppid = 0;
                if (stat >> pid >> comm >> state >> ppid && ppid == parent && comm == "(" + name + ")")
                    return std::atoi(pid.c_str());
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    // Presses the Start button on the machine until the run has begun (its journal is
    // written), then waits until the unit hears nothing more: the tool change waits.
    bool WaitAtToolChange()
    {
        const auto limit = Clock::now() + 30s;
        while (!fs::exists(JournalPath(dir_)) && Clock::now() < limit) {
            unit_->Press(kStartInput);
            std::this_thread::sleep_for(150ms);
            unit_->Release(kStartInput);
            for (int i = 0; i < 100 && !fs::exists(JournalPath(dir_)); ++i)
                std::this_thread::sleep_for(20ms);
        }
        size_t heard = unit_->Log().size();
        auto quietSince = Clock::now();
        while (Clock::now() < limit) {
            std::this_thread::sleep_for(20ms);
            const size_t now = unit_->Log().size();
            if (now != heard) {
                heard = now;
                quietSince = Clock::now();
            } else if (Clock::now() - quietSince > 300ms && fs::exists(JournalPath(dir_))) {
                return true;
            }
        }
        return false;
    }

    // The unit shows no motion and everything off within 2 s of `sent`.
    bool StandsWithEverythingOff(Clock::time_point sent)
    {
        while (Clock::now() - sent < 2s) {
            const sim::UnitState s = unit_->State();
            std::this_thread::sleep_for(50ms);
            const sim::UnitState later = unit_->State();
            if (later.position == s.position && later.queued == 0 && later.outputs == 0xFF &&
                later.converterPermille == 0)
                return true;
        }
        return false;
    }

    pid_t window_ = -1;  // the window's process (xvfb-run's child)
};

TEST_P(WindowSignalTest, SignalStopsTheMachineAndClosesTheWindowResumable)
{
    const int signo = GetParam();
    StartWindow();
    ASSERT_TRUE(WaitAtToolChange()) << Read(dir_ / "out.txt") << SavedLogs();
    const sim::Axes waiting = unit_->Position();
    const auto sent = Clock::now();
    ASSERT_EQ(kill(window_, signo), 0);

    EXPECT_TRUE(StandsWithEverythingOff(sent));
    const sim::Axes stood = unit_->Position();
    const int code = WaitExit(15s);
    EXPECT_EQ(code, 128 + signo) << Read(dir_ / "out.txt");
    EXPECT_EQ(stood, waiting) << "the program went on after the signal";
    EXPECT_EQ(unit_->Position(), waiting) << "the program went on after the signal";
    const sim::UnitState s = unit_->State();
    EXPECT_EQ(s.outputs, 0xFF);
    EXPECT_EQ(s.converterPermille, 0);

    const std::string logs = SavedLogs();
    EXPECT_NE(logs.find("Usr:Signal"), std::string::npos);
    EXPECT_NE(logs.find("Sys:End Mivora"), std::string::npos) << "the window ended the normal way";
    JobState job;
    ASSERT_EQ(ReadJournal(JournalPath(dir_), job), JournalRead::Ok) << "the job stays resumable";
    EXPECT_EQ(job.Cause, "ukončeno obsluhou");
    EXPECT_EQ(job.Program, (dir_ / "part.nc").string());
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT), [](const auto& info) {
    switch (info.param) {
        case SIGTERM:
            return std::string("Term");
        case SIGHUP:
            return std::string("HangUp");
        default:
            return std::string("Interrupt");
    }
});

}  // namespace
}  // namespace mivora
