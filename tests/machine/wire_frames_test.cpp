// The frames one program run puts on the wire and the lines it logs, compared with a
// recording: a run with spindle, a cut, an arc, a stop during a dwell answered with
// continue, and a measured tool change. Any change of the motion code that alters what
// the unit executes or what the log says shows here.
//
// Reads that are repeated as often as the wall clock allows (position, inputs, status)
// and offers the unit refused while busy are left out: their number depends on timing.
// MIVORA_RECORD_FRAMES=1 writes the recording anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"
#include "tool_change_sim.h"

namespace mivora::test {
namespace {

const std::string kRecording = std::string(MIVORA_TEST_DATA) + "/cycle_frames.txt";

bool TimingDependent(const sim::LogEntry& e)
{
    static const char* const kReads[] = {"?", "P4", "I1", "I2", "SR4", "SR5", "SR6"};
    const std::string text = e.command.size() > 1 ? e.command.substr(1) : e.command;
    for (const char* read : kReads)
        if (text == read)
            return true;
    return e.reply.empty() || (e.reply[0] != '0' && e.reply[0] != '8');
}

bool TimingDependentLog(const std::string& line)
{
    // Debug lines of the threads and the dwell's own interruption come and go with timing.
    return line.rfind("Dbg:", 0) == 0 || line.rfind("dbg:", 0) == 0 || line.rfind("Com:", 0) == 0;
}

class WireFramesTest : public ToolChangeSimTest {
protected:
    std::vector<std::string> Recorded()
    {
        std::vector<std::string> out;
        for (const sim::LogEntry& e : unit_->Log())
            if (e.command.size() < 2 || e.command[1] != '>')
                if (!TimingDependent(e))
                    out.push_back("> " + e.command);
        for (const std::string& line : LogLines())
            if (!TimingDependentLog(line))
                out.push_back("# " + line);
        return out;
    }
};

TEST_F(WireFramesTest, CycleWithStopAndToolChangeSendsTheRecordedFrames)
{
    Operator({0.0, 2.5}, {1, 1});
    AnswerInterruptions({1});
    // The operator stops during the first dwell: the machine stands, so the handling
    // that follows is the same on every run.
    bool stopped = false;
    bridge_.AnswerTo("ShowDwell", [&stopped](const UiCall&) {
        if (!stopped) {
            stopped = true;
            SbtnCycleStopClick();
        }
        return 0;
    });
    Run(Program({T(1), S(12000), M(3), F(20), G0(5, 5, 2), G1Z(-3), Dwell(0.2), G1(25, 5, -3),
                 Arc(false, {25, 25, -3}, {25, 15, -3}), G0(25, 25, 2), T(2), G0(15, 5, 2), G1Z(-3), G0(15, 5, 2),
                 M(5)}));
    ASSERT_TRUE(stopped);
    ASSERT_EQ(LogLines("Sys:Interupt Start (Lvl=1)").size(), 1u);

    const std::vector<std::string> now = Recorded();
    if (std::getenv("MIVORA_RECORD_FRAMES")) {
        std::ofstream file(kRecording);
        for (const std::string& line : now)
            file << line << '\n';
        return;
    }
    std::vector<std::string> recorded;
    std::ifstream file(kRecording);
    for (std::string line; std::getline(file, line);)
        recorded.push_back(line);
    ASSERT_FALSE(recorded.empty()) << kRecording;
    for (size_t i = 0; i < std::min(now.size(), recorded.size()); ++i)
        ASSERT_EQ(now[i], recorded[i]) << "first difference at line " << i + 1;
    EXPECT_EQ(now.size(), recorded.size());
}

}  // namespace
}  // namespace mivora::test
