// Ending mivora-cli by a signal while the machine works: the signal is the operator's
// stop. The unit is stopped with "H", the spindle and outputs go off, the work ends the
// normal way, the event log is saved and the process exits non-zero. Checked on the
// simulated unit, as the process leaves it.
#include "cli_process.h"

namespace mivora {
namespace {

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

class StopSignalTest : public CliProcessTest, public ::testing::WithParamInterface<SignalCase> {};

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
    const sim::Axes stood = unit_->Position();
    const int code = WaitExit(10s);
    EXPECT_EQ(unit_->Position(), stood) << "a signal's stop ends where the machine stood, without a park";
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
using SecondInterruptTest = CliProcessTest;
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
    const sim::UnitState s = unit_->State();
    EXPECT_EQ(s.outputs, 0xFF) << "the spindle is off however fast the second signal came";
    EXPECT_EQ(s.converterPermille, 0);
    EXPECT_EQ(s.queued, 0u);
    EXPECT_NE(SavedLogs().find("Usr:Signal SIGINT again"), std::string::npos);
}

// After a communication failure the cycle's idea of the position is not the machine's:
// the summary reads it again, and says it is unknown while the unit does not answer.
using FailedRunTest = CliProcessTest;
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
