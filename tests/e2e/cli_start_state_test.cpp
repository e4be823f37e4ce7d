// What each machine command of mivora-cli meets when it starts: no unit on the line, or a
// unit a killed station left running its queue with the spindle on. A command either does
// its work from a machine it made safe first, or refuses with a reason and moves nothing.
#include <algorithm>

#include "cli_process.h"

namespace mivora {
namespace {

enum class UnitAtStart { None, LeftRunning };

struct StartCase {
    const char* name;
    const char* command;
    UnitAtStart unit;
};
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliStartStateTest : public CliProcessTest, public ::testing::WithParamInterface<StartCase> {
protected:
    double TimeScale() const override { return 5.0; }

    // The spindle on at 750 ‰, coolant on, and a long move queued and running.
    void LeaveTheUnitAsADeadStationWould()
    {
        ASSERT_FALSE(unit_->Request("!0O0,FA").empty());
        ASSERT_FALSE(unit_->Request("!7V750").empty());
        ASSERT_FALSE(unit_->Request("!0V4000").empty());
        ASSERT_FALSE(unit_->Request("!0L20000").empty());
        ASSERT_GT(unit_->State().queued, 0u);
        unit_->ClearLog();
    }

    std::vector<std::string> Executed() const
    {
        std::vector<std::string> commands;
        for (const sim::LogEntry& e : unit_->Log())
            commands.push_back(e.command);
        return commands;
    }
};

bool IsMove(const std::string& command)
{
    return command.size() > 1 && (command[1] == 'L' || command[1] == 'C');
}

TEST_P(CliStartStateTest, CommandStartsFromAMachineMadeSafeOrRefusesWithAReason)
{
    const StartCase& c = GetParam();
    if (c.unit == UnitAtStart::None) {
        server_->Stop();
        Start(c.command);
        EXPECT_EQ(WaitExit(20s), 3) << Read(dir_ / "out.txt");
        EXPECT_NE(Read(dir_ / "out.txt").find("KPX jednotka nepřipojena (COM1)"), std::string::npos)
            << Read(dir_ / "out.txt");
        return;
    }
    LeaveTheUnitAsADeadStationWould();
    Start(c.command);
    // Until the command's own first move, or its end.
    const auto limit = Clock::now() + 20s;
    std::vector<std::string> log;
    int code = -1;
    while (Clock::now() < limit) {
        log = Executed();
        const auto firstMove = std::find_if(log.begin(), log.end(), IsMove);
        if (firstMove != log.end() || (code = WaitExit(0s)) != -1)
            break;
        std::this_thread::sleep_for(5ms);
    }
    const auto at = [&](const std::string& command) {
        return std::size_t(std::find(log.begin(), log.end(), command) - log.begin());
    };
    const std::size_t firstMove = std::size_t(std::find_if(log.begin(), log.end(), IsMove) - log.begin());
    ASSERT_LT(at("0H"), log.size()) << Read(dir_ / "out.txt");
    EXPECT_LT(at("0H"), at("0D"));
    EXPECT_LT(at("0D"), at("0O0,FF")) << "the spindle goes off only once the unit stands";
    EXPECT_LT(at("0O0,FF"), firstMove) << "the command's first move came before the machine was safe";
    EXPECT_LT(at("7V0"), firstMove);
    if (code == -1) {
        kill(pid_, SIGINT);
        code = WaitExit(20s);
    }
    EXPECT_NE(code, -1) << Read(dir_ / "out.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliStartStateTest,
    ::testing::Values(StartCase{"RefNoUnit", "ref", UnitAtStart::None},
                      StartCase{"RunNoUnit", "run part.nc --referenced", UnitAtStart::None},
                      StartCase{"MeasureNoUnit", "measure 1 --no-button", UnitAtStart::None},
                      StartCase{"RefLeftRunning", "ref", UnitAtStart::LeftRunning},
                      StartCase{"RunLeftRunning", "run part.nc --referenced", UnitAtStart::LeftRunning},
                      StartCase{"MeasureLeftRunning", "measure 1 --no-button", UnitAtStart::LeftRunning}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mivora
