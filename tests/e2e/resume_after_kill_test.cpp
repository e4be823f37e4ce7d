// A run killed outright (SIGKILL: nothing of the process is left, the unit runs its queue to
// the end as after a PC failure) is resumed by a new process from the job journal: every cut
// of the program is made, the machine ends at the program's end, and nothing moves below the
// top of the part with the spindle stopped.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "cli_process.h"
#include "sim/vector_ends.h"

namespace mivora {
namespace {

constexpr int kCuts = 150;
double CutX(int i)
{
    return 10.0 + 0.5 * i;
}
double CutY(int i)
{
    return (i % 2) ? 15.0 : 10.0;
}

class ResumeAfterKillTest : public CliProcessTest {
protected:
    std::string Program() const override
    {
        std::string p = "T1\nG0 X10 Y10 Z0\nM3 S2000\nG1 Z-1 F600\n";
        for (int i = 1; i <= kCuts; ++i)
            p += "G1 X" + std::to_string(CutX(i)) + " Y" + std::to_string(CutY(i)) + "\n";
        return p + "G0 Z0\nG0 X10 Y10\nM5\n";
    }
    double TimeScale() const override { return 20.0; }
    void SetUp() override
    {
        CliProcessTest::SetUp();
        Vreteno.StartDwell = 0.2;  // the dwells run on the station's own clock
        Vreteno.StopDwell = 0.1;
        ASSERT_TRUE(MachineParamSave(RGlob.CfgFileName));
    }
};

TEST_F(ResumeAfterKillTest, KilledRunIsResumedToItsEnd)
{
    Start("run part.nc --referenced");
    ASSERT_TRUE(WaitWorking(true)) << Read(dir_ / "out.txt");
    const auto limit = Clock::now() + 20s;
    while (unit_->Position()[0] < CutX(kCuts / 2) && Clock::now() < limit)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(kill(pid_, SIGKILL), 0);
    EXPECT_EQ(WaitExit(5s), 1000 + SIGKILL);
    while (unit_->State().queued > 0 && Clock::now() < limit + 20s)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(dir_ / "Logs" / "Job.journal"));

    std::atomic<bool> watching{true};
    std::atomic<int> cutsWithSpindleStopped{0};
    // The connection stops the spindle the killed run left on; the tool leaves its cut
    // straight up, and everything below the top after that is cut with the spindle on.
    std::thread watcher([&] {
        bool lifted = false;
        while (watching) {
            const sim::UnitState s = unit_->State();
            const double z = unit_->Position()[2];
            lifted = lifted || z > -0.05;
            if (lifted && s.queued > 0 && z < -0.05 && s.converterPermille == 0)
                ++cutsWithSpindleStopped;
            std::this_thread::sleep_for(300us);
        }
    });
    Start("--yes resume --referenced");
    const int code = WaitExit(60s);
    watching = false;
    watcher.join();
    const std::string out = Read(dir_ / "out.txt");
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("výsledek: dokončeno"), std::string::npos) << out;
    EXPECT_EQ(cutsWithSpindleStopped, 0);
    const sim::Axes end = unit_->Position();
    EXPECT_NEAR(end[0], 10.0, 0.005);
    EXPECT_NEAR(end[1], 10.0, 0.005);
    EXPECT_NEAR(end[2], 0.0, 0.005);
    EXPECT_FALSE(fs::exists(dir_ / "Logs" / "Job.journal")) << "a finished job closes its journal";

    const sim::Axes k = unit_->Options().stepsPerMm;
    const auto ends = sim::ExecutedVectorEnds(unit_->Log(), {std::llround(5 * k[0]), std::llround(5 * k[1]), 0});
    for (int i = 1; i <= kCuts; ++i) {
        const std::array<long, 3> cut{std::lround(CutX(i) * k[0]), std::lround(CutY(i) * k[1]),
                                      std::lround(1.0 * k[2])};
        const bool reached = std::any_of(ends.begin(), ends.end(), [&](const auto& e) {
            return std::llabs(e[0] - cut[0]) <= 1 && std::llabs(e[1] - cut[1]) <= 1 && std::llabs(e[2] - cut[2]) <= 1;
        });
        EXPECT_TRUE(reached) << "cut " << i;
    }
}

// A job run with an origin of its own is resumed with that origin, also where the station's
// origin would put the program outside the travel; the station keeps (and saves) its own.
TEST_F(ResumeAfterKillTest, JobIsResumedWithItsOwnOriginAndTheStationKeepsItsOwn)
{
    const Osy station{150.0f, 20.0f, -10.0f};  // the cuts' X would reach 150 + 85 of 210 mm
    struct KeepOrigin {
        Osy before = RGlob.RefBodGlob;
        ~KeepOrigin() { RGlob.RefBodGlob = before; }  // the tests after this one save the defaults
    } keep;
    RGlob.RefBodGlob = station;
    ASSERT_TRUE(MachineParamSave(RGlob.CfgFileName));
    Start("run part.nc --referenced --origin 20,20,-10");
    ASSERT_TRUE(WaitWorking(true)) << Read(dir_ / "out.txt");
    const auto limit = Clock::now() + 20s;
    while (unit_->Position()[0] < 20.0 + CutX(kCuts / 2) && Clock::now() < limit)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(kill(pid_, SIGKILL), 0);
    WaitExit(5s);
    while (unit_->State().queued > 0 && Clock::now() < limit + 20s)
        std::this_thread::sleep_for(10ms);

    Start("--yes resume --referenced");
    const int code = WaitExit(60s);
    const std::string out = Read(dir_ / "out.txt");
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("výsledek: dokončeno"), std::string::npos) << out;
    const sim::Axes end = unit_->Position();
    EXPECT_NEAR(end[0], 30.0, 0.005);
    EXPECT_NEAR(end[1], 30.0, 0.005);
    EXPECT_NEAR(end[2], -10.0, 0.005);
    RGlob.RefBodGlob = {};
    MachineParamLoad(RGlob.CfgFileName, false);
    EXPECT_EQ(RGlob.RefBodGlob, station) << "the job's origin was saved as the station's";
}

// A program changed since the run stopped is not resumed.
TEST_F(ResumeAfterKillTest, ChangedProgramIsNotResumed)
{
    Start("run part.nc --referenced");
    ASSERT_TRUE(WaitWorking(true)) << Read(dir_ / "out.txt");
    ASSERT_EQ(kill(pid_, SIGKILL), 0);
    WaitExit(5s);
    std::ofstream(dir_ / "part.nc", std::ios::app) << "G0 X20\n";
    Start("--yes resume --referenced");
    EXPECT_EQ(WaitExit(30s), 1);
    EXPECT_NE(Read(dir_ / "out.txt").find("se od přerušení změnil"), std::string::npos) << Read(dir_ / "out.txt");
}

}  // namespace
}  // namespace mivora
