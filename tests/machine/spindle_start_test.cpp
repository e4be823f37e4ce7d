// M3 given while the programmed speed is 0 only asks for the spindle; the speed that
// follows starts it: at standstill, with its start dwell, recorded as running, so that an
// interruption switches it off and back on before the cut goes on.
#include <gtest/gtest.h>

#include <string>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "cycle_sim.h"

namespace mivora::test {
namespace {

class SpindleStartTest : public CycleSimTest {
protected:
    // The spindle's state (from the output writes the unit executed) when the unit was
    // told to resume the interrupted path ("G").
    bool SpindleOnAtResume() const
    {
        bool on = false;
        for (const sim::LogEntry& e : unit_->Log()) {
            const std::string& c = e.command;
            if (e.reply.empty() || (e.reply[0] != '0' && e.reply[0] != '8'))
                continue;
            if (c.rfind("0O0,", 0) == 0)
                on = (std::stoi(c.substr(4), nullptr, 16) & 1) == 0;
            if (c == "0G")
                return on;
        }
        ADD_FAILURE() << "the path was never resumed";
        return false;
    }
};

TEST_F(SpindleStartTest, SpeedAfterM3AtZeroStartsTheSpindleAndAStopRestartsIt)
{
    struct Case {
        const char* name;
        int32_t minOtacky;
        std::vector<RGcodeLine> head;
    } const cases[] = {
        {"M3 at the configured minimum of 0", 0, {M(3), S(12000)}},
        {"S0 then M3 then a speed", 2400, {S(0), M(3), S(12000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLog::Reset();
        bridge_.Clear();
        Port0 = 0xFF;
        Vreteno.LastDir = 5;
        Vreteno.MinOtacky = c.minOtacky;
        RStatus.SpindleActive = false;
        Connect();
        AnswerInterruptions({1});
        TGcodeData program;
        std::vector<RGcodeLine> records{G0(0, 0, 0)};
        records.insert(records.end(), c.head.begin(), c.head.end());
        for (const RGcodeLine& r : {F(10), G1(60, 0, 0), G0(60, 0, -1)})
            records.push_back(r);
        program.Allocate(records.size());
        for (const RGcodeLine& r : records)
            program.Append(r, "");
        ASSERT_TRUE(Start(program));
        // Stopped in the cut, with the spindle turning.
        const Osy o = RGlob.RefBodGlob;
        ASSERT_TRUE(WaitFor([&](const sim::Axes& p) { return (unit_->State().outputs & 1) == 0 && p[0] > o.x + 25; }));
        unit_->Press(kStopInput);
        WaitEnd();

        EXPECT_EQ(bridge_.Count("PreruseniStart"), 1u);
        // Started with its dwell, then switched off and on again by the interruption.
        EXPECT_EQ(LogLines("Sys:Output=SpindleCW ON Start").size(), 2u);
        EXPECT_EQ(LogLines("Sys:Output=SpindleCW ON End").size(), 2u);
        EXPECT_EQ(LogLines("Sys:Dwell (0.050)").size(), 2u);
        EXPECT_EQ(LogLines("Sys:Output=Spindle Off Start").size(), 1u);
        EXPECT_TRUE(SpindleOnAtResume());
        EXPECT_TRUE(RStatus.SpindleActive);
        EXPECT_EQ(unit_->State().outputs & 1, 0);
        ExpectAt({60 + o.x, o.y, -1 + o.z});
    }
}

}  // namespace
}  // namespace mivora::test
