// The give-up table: every machine job, hit by every kind of link failure while it works (or,
// where it runs in mivora-cli, by a signal to the process), gives up and leaves the unit stopped. Two seconds of
// simulated time after the job ended the unit holds no queued motion and does not move, every output is off, the
// converter is at 0, the interruption inputs are armed as configured, and a program's journal can still be resumed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "config/machine_params.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "cycle_sim.h"
#include "link/commands.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"
#include "machine/job_journal.h"
#include "machine/jog.h"
#include "machine/measurement_dialog_model.h"
#include "machine/measurement_state.h"
#include "machine/record_kinds.h"
#include "machine/referencing.h"
#include "machine/referencing_state.h"
#include "machine/resume_plan.h"
#include "machine/spindle_thread.h"

namespace mivora::test {
namespace {

using namespace std::chrono_literals;

enum class Job { Cycle, Resume, Referencing, Jog, Measurement, Spindle };
// Signal: the job runs in mivora-cli, which gets SIGTERM.
enum class Failure { DamagedReplies, LostReplies, DeadLine, Refused, Signal };

const char* Name(Job j)
{
    switch (j) {
        case Job::Cycle:
            return "Cycle";
        case Job::Resume:
            return "Resume";
        case Job::Referencing:
            return "Referencing";
        case Job::Jog:
            return "Jog";
        case Job::Measurement:
            return "Measurement";
        case Job::Spindle:
            return "Spindle";
    }
    return "";
}

const char* Name(Failure f)
{
    switch (f) {
        case Failure::DamagedReplies:
            return "DamagedReplies";
        case Failure::LostReplies:
            return "LostReplies";
        case Failure::DeadLine:
            return "DeadLine";
        case Failure::Refused:
            return "Refused";
        case Failure::Signal:
            return "Signal";
    }
    return "";
}

// The mivora-cli command that runs the job (the program at `program`), or none when the job
// has no command there.
std::optional<std::string> CliCommand(Job j, const std::string& program = "part.nc")
{
    switch (j) {
        case Job::Cycle:
            return "run " + program + " --referenced --origin 20,20,-10";
        case Job::Resume:
            return "resume --referenced --yes";
        case Job::Referencing:
            return "ref";
        case Job::Measurement:
            return "measure 1 --no-button";
        case Job::Jog:
        case Job::Spindle:
            return std::nullopt;
    }
    return std::nullopt;
}

const Osy kOrigin{20, 20, -10};
constexpr int kTimeLimitMs = 20;

// A started job: what it does each tick (the dialogs' timers), whether it has ended, and
// whether it ended by giving up.
struct RunningJob {
    std::function<void()> tick = [] {};
    std::function<bool()> ended;
    std::function<bool()> gaveUp;
};

class GiveUpTest : public CycleSimTest, public ::testing::WithParamInterface<std::tuple<Job, Failure>> {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        RGlob.RefBodGlob = kOrigin;
        Vreteno.StartDwell = 0.02;
        // A lost reply costs milliseconds, so that a burst of them makes a job give up fast.
        ShortTimeLimits(kTimeLimitMs);
        LinkTiming quick;
        quick.discardLimit = 5;
        quick.errorPause = 0;
        SetLinkTiming(quick);
        // The movable sensor below a point the measurement drives to first.
        Limity.z = -80.0f;
        RSens& s = RGlob.PohybSens;
        s.Thick = 10.0;
        s.Tlac = false;
        s.AutoPos = true;
        s.AskAutoPos = false;
        s.UsePos = {true, true, false};
        s.Start = {150.0f, 100.0f, 0.0f};
        Connect([](sim::UnitOptions& o) {
            o.start = {kOrigin.x, kOrigin.y, kOrigin.z};
            o.sensorSurfaceZ = -42.5;
        });
        RefreshLinkSettings();
        // The inputs armed as configured, as the connection leaves them.
        ASSERT_TRUE(SetupInterrupts(CntAdr, IntrEnable, IntrPolarita));
        AnswerInterruptions({2});
        AnswerToolChanges(true);
        file_ = (dir_ / "job.nc").string();
        std::ofstream(file_) << "the program's text stands for its identity\n";
        TGcodeData p;
        std::vector<RGcodeLine> records = {T(1), G0(0, 0, 0), S(10000), M(3), M(8), F(10), G1Z(-1)};
        for (int i = 1; i <= 60; ++i)
            records.push_back(G1(2.0f * float(i), (i % 2) ? 3.0f : 0.0f, -1));
        records.push_back(G0(120, 0, 0));
        p.Allocate(records.size());
        for (const RGcodeLine& r : records)
            p.Append(r, IsToolChangeRecord(r) ? "Fréza 3)" : "");
        program_ = std::make_shared<const TGcodeData>(std::move(p));
    }

    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        PostStop();  // a job a failed check left running ends; each is joined as it goes
        jog_.reset();
        spindle_.Join();
        ref_.reset();
        measurement_.reset();
        SetLinkTiming({});
        CycleSimTest::TearDown();
    }

    bool Cutting() const
    {
        const sim::UnitState s = unit_->State();
        return s.queued > 0 && (s.outputs & 1) == 0 && unit_->Position()[0] > kOrigin.x + 10;
    }

    // What the station and the unit did last, to tell where a row went wrong.
    std::string Trace() const
    {
        std::string trace;
        const auto lines = TLog::SysLines();
        for (size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i)
            trace += lines[i] + "\n";
        const auto log = unit_->Log();
        for (size_t i = log.size() > 30 ? log.size() - 30 : 0; i < log.size(); ++i)
            trace += "unit: " + log[i].command + " -> " + log[i].reply + "\n";
        std::ifstream out(dir_ / "out.txt");
        for (std::string line; std::getline(out, line);)
            trace += "cli: " + line + "\n";
        return trace;
    }

    bool Moving() const { return unit_->State().queued > 0; }

    // A run stopped by the operator mid-cut: its journal is there to resume.
    void StopARun(JobState& journal)
    {
        ASSERT_TRUE(SbtnRunClick(bridge_, program_, file_));
        ASSERT_TRUE(WaitFor([this](const sim::Axes&) { return Cutting(); }));
        SbtnCycleStopClick();
        WaitEnd();
        ASSERT_EQ(ReadJournal(JournalPath(dir_), journal), JournalRead::Ok);
        unit_->ClearLog();
    }

    // Starts the job; `working` holds once the job is well under way.
    RunningJob StartJob(Job job, std::function<bool()>& working)
    {
        RunningJob r;
        const auto cycleEnded = [this] { return !CycleThreadRunning(); };
        const auto cycleFailed = [] { return WaitCycleEnd().end != CycleEnd::Completed; };
        switch (job) {
            case Job::Cycle:
                EXPECT_TRUE(SbtnRunClick(bridge_, program_, file_));
                working = [this] { return Cutting(); };
                r.ended = cycleEnded;
                r.gaveUp = cycleFailed;
                break;
            case Job::Resume: {
                JobState journal;
                StopARun(journal);
                EXPECT_TRUE(StartResume(bridge_, program_, journal, ResumeRecord(*program_, journal.RecordDone, 2)));
                working = [this] { return Cutting(); };
                r.ended = cycleEnded;
                r.gaveUp = cycleFailed;
                break;
            }
            case Job::Referencing:
                RefIdle = false;
                ref_ = std::make_unique<TRefMachTh>(bridge_);
                ref_->Start();
                working = [this] { return Moving(); };
                r.ended = [] { return bool(RefIdle); };
                r.gaveUp = [] { return RStatus.RefStatus != 2; };
                break;
            case Job::Jog:
                jog_ = std::make_unique<TJogTh>(bridge_, 20.0, Osy{150, 150, -10});
                jog_->Start();
                working = [this] { return Moving() && unit_->Position()[0] > kOrigin.x + 5; };
                r.ended = [this] { return jog_->Finished(); };
                r.gaveUp = [] { return !LogLines("dbg:PojezdJogem End err").empty(); };
                break;
            case Job::Measurement:
                measurement_ = std::make_unique<TSenzorDialog>(bridge_);
                measurement_->SenzorSelect(1);
                measurement_->FormShow();
                r.tick = [this] { measurement_->TimerTick(); };
                working = [this] { return Moving() && unit_->Position()[0] > 60; };
                r.ended = [this] { return !measurement_->Running(); };
                r.gaveUp = [] { return MeaState == kMeaFailed; };
                break;
            case Job::Spindle:
                // Switched on from the jog dialog: the failure meets the switching itself.
                OrigOtacky = 10000;
                working = [] { return true; };
                r.ended = [this] { return !spindle_.Running(); };
                r.gaveUp = [] { return !LogLines("Sys:Make safe (spindle failed)").empty(); };
                break;
        }
        return r;
    }

    // The failure, aimed at the job's next commands.
    void Inject(Failure failure)
    {
        sim::FaultOptions f;
        switch (failure) {
            case Failure::DamagedReplies:
                f.corruptNextReplies = 30;
                break;
            case Failure::LostReplies:
                f.loseNextReplies = 8;
                break;
            case Failure::DeadLine:
                f.silent = true;
                break;
            case Failure::Refused:
                // Every command to the interpolator and the counter, until the station stops.
                f.refuseNext = 1000000;
                f.refusePrefix = "0";
                break;
            case Failure::Signal:
                break;
        }
        unit_->SetFaults(f);
    }

    // The job in mivora-cli instead: the station here lets go of the line, and the process
    // gets the line, the parameter file and the program.
    RunningJob StartInCli(Job job, std::function<bool()>& working)
    {
        ComClose();
        LinkReady = false;
        RGlob.TimeLimitH = RGlob.TimeLimitX = RGlob.TimeLimitP = RGlob.TimeLimitCmd = 100;
        EXPECT_TRUE(MachineParamSave(RGlob.CfgFileName));
        std::filesystem::copy_file(std::filesystem::path(MIVORA_SOURCE_DIR) / "data" / "Gcode.gcfg",
                                   dir_ / "Gcode.gcfg");
        std::string text = "T1\nG0 X0 Y0 Z0\nM3 S10000\nM8\nG1 Z-1 F600\n";
        for (int i = 1; i <= 60; ++i)
            text += "G1 X" + std::to_string(2 * i) + " Y" + ((i % 2) ? "3" : "0") + "\n";
        std::ofstream(dir_ / "part.nc") << text << "G0 X120 Y0 Z0\n";
        if (job == Job::Resume) {
            // A run ended by a signal mid-cut leaves the job to resume.
            Spawn(*CliCommand(Job::Cycle, (dir_ / "part.nc").string()));
            EXPECT_TRUE(TickUntil({}, [this] { return Cutting(); }));
            kill(pid_, SIGTERM);
            EXPECT_TRUE(TickUntil(
                {}, [this] { return Exited(); }, 20s));
        }
        Spawn(*CliCommand(job, (dir_ / "part.nc").string()));
        RunningJob r;
        working = job == Job::Cycle || job == Job::Resume ? std::function<bool()>([this] { return Cutting(); })
                                                          : std::function<bool()>([this] { return Moving(); });
        r.ended = [this] { return Exited(); };
        r.gaveUp = [this] { return exitCode_ == 128 + SIGTERM; };
        return r;
    }

    void Spawn(const std::string& arguments)
    {
        const std::string line = "cd " + dir_.string() + " && exec " + MIVORA_BIN_DIR + "/mivora-cli " + arguments +
                                 " --program-dir " + dir_.string() + " >>" + (dir_ / "out.txt").string() + " 2>&1";
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    bool Exited()
    {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_)
            return pid_ <= 0;
        pid_ = -1;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        return true;
    }

    std::string file_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
    std::unique_ptr<TRefMachTh> ref_;
    std::unique_ptr<TJogTh> jog_;
    std::unique_ptr<TSenzorDialog> measurement_;
    SpindleRunner spindle_;
};

TEST_P(GiveUpTest, LeavesTheUnitStoppedWithEverythingOff)
{
    const auto [job, failure] = GetParam();
    const bool signal = failure == Failure::Signal;
    if (signal && (!CliCommand(job) || !std::filesystem::exists(std::filesystem::path(MIVORA_BIN_DIR) / "mivora-cli")))
        GTEST_SKIP() << "the job does not run in mivora-cli (or it is not built)";
    std::function<bool()> working;
    RunningJob run = signal ? StartInCli(job, working) : StartJob(job, working);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(TickUntil(run.tick, working)) << "the job never got going";
    const size_t madeSafe = LogLines("Sys:Make safe").size();
    if (signal)
        kill(pid_, SIGTERM);
    else
        Inject(failure);
    if (job == Job::Spindle)
        spindle_.Start(bridge_, 3, true);
    if (failure == Failure::DeadLine || failure == Failure::Refused) {
        // The line comes back (the unit takes commands again) while the station still
        // repeats its stop, never before the job gave up.
        ASSERT_TRUE(TickUntil(run.tick, [&] { return LogLines("Sys:Make safe").size() > madeSafe || run.ended(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kTimeLimitMs));
        unit_->SetFaults({});
    }
    ASSERT_TRUE(TickUntil(run.tick, run.ended, 30s)) << "the job did not end";
    run.tick();
    EXPECT_TRUE(run.gaveUp()) << "the failure did not make the job give up\n" << Trace();
    unit_->SetFaults({});

    // Two seconds of the unit's time later.
    const sim::UnitState gaveUp = unit_->State();
    std::this_thread::sleep_for(std::chrono::milliseconds(int(2000 / kSimTimeScale)));
    const sim::UnitState s = unit_->State();
    EXPECT_EQ(s.queued, 0u) << "no motion queued";
    EXPECT_EQ(s.position, gaveUp.position) << "the machine stands";
    EXPECT_EQ(s.sr6 & 0x40, 0) << "no motion in progress";
    EXPECT_EQ(s.outputs, 0xFF) << "every output off";
    EXPECT_EQ(s.converterPermille, 0);
    EXPECT_EQ(s.intrEnable, IntrEnable) << "the interruption inputs armed as configured";
    EXPECT_EQ(s.intrPolarity, IntrPolarita);
    if (HasFailure())
        ADD_FAILURE() << Trace();
    if (job == Job::Cycle || job == Job::Resume) {
        JobState journal;
        ASSERT_EQ(ReadJournal(JournalPath(dir_), journal), JournalRead::Ok);
        const std::vector<std::string> refusals = ResumeRefusals(journal, true, RGlob.IpIdKpx);
        EXPECT_TRUE(refusals.empty()) << "the job can be resumed: " << (refusals.empty() ? "" : refusals[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GiveUpTest,
                         ::testing::Combine(::testing::Values(Job::Cycle, Job::Resume, Job::Referencing, Job::Jog,
                                                              Job::Measurement, Job::Spindle),
                                            ::testing::Values(Failure::DamagedReplies, Failure::LostReplies,
                                                              Failure::DeadLine, Failure::Refused, Failure::Signal)),
                         [](const auto& info) {
                             return std::string(Name(std::get<0>(info.param))) + "_" + Name(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace mivora::test
