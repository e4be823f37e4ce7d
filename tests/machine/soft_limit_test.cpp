// The soft limits: once the machine is referenced, no vector leaves its travel, whatever the
// origin and the tool length in force made of the program. The load-time check is bypassed
// here (the program counts as inside), so the vector sender is the last barrier.
#include <gtest/gtest.h>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "cycle_sim.h"
#include "machine/cycle_control.h"

namespace mivora::test {
namespace {

const Osy kOrigin{20, 20, -10};

struct SoftLimitCase {
    const char* name;
    RGcodeLine move;  // from program (0, 0, 0), that is machine (20, 20, -10)
    const char* axis;
};

class SoftLimitTest : public CycleSimTest, public ::testing::WithParamInterface<SoftLimitCase> {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        RGlob.RefBodGlob = kOrigin;
    }
};

TEST_P(SoftLimitTest, AVectorLeavingTravelIsNeverSentAndTheRunStopsSafely)
{
    const SoftLimitCase& c = GetParam();
    Connect([](sim::UnitOptions& o) { o.start = {kOrigin.x, kOrigin.y, kOrigin.z}; });
    Run(Program({G0(0, 0, 0), S(10000), M(3), F(20), G1(1, 1, 0), c.move, G1(0, 0, 0)}));
    const CycleSummary s = WaitCycleEnd();
    EXPECT_EQ(s.end, CycleEnd::OutOfTravel);
    EXPECT_TRUE(s.standing);
    ASSERT_EQ(LogLines(std::string("Err:Soft limit ") + c.axis).size(), 1u);
    // The machine stopped inside its travel (210 x 190 x 50), with the spindle off.
    const sim::Axes p = unit_->Position();
    EXPECT_GE(p[0], -0.01);
    EXPECT_LE(p[0], Limity.x + 0.01);
    EXPECT_GE(p[1], -0.01);
    EXPECT_LE(p[1], Limity.y + 0.01);
    EXPECT_LE(p[2], 0.01);
    EXPECT_GE(p[2], Limity.z - 0.01);
    EXPECT_EQ(unit_->State().outputs, 0xFF);
    EXPECT_EQ(unit_->State().queued, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    BothEndsOfEachAxis, SoftLimitTest,
    ::testing::Values(SoftLimitCase{"XAbove", G1(195, 1, 0), "X"}, SoftLimitCase{"XBelow", G1(-25, 1, 0), "X"},
                      SoftLimitCase{"YAbove", G1(1, 175, 0), "Y"}, SoftLimitCase{"YBelow", G1(1, -25, 0), "Y"},
                      SoftLimitCase{"ZAbove", G0(1, 1, 15), "Z"}, SoftLimitCase{"ZBelow", G1Z(-45), "Z"}),
    [](const auto& info) { return std::string(info.param.name); });

// A machine that stands outside travel (above the top here) may be brought back into it.
TEST_F(CycleSimTest, AMoveBackIntoTravelIsAllowed)
{
    RGlob.RefBodGlob = kOrigin;
    Connect([](sim::UnitOptions& o) { o.start = {40, 40, 1}; });
    Run(Program({G0(5, 5, -5)}));
    EXPECT_EQ(WaitCycleEnd().end, CycleEnd::Completed);
    EXPECT_TRUE(LogLines("Err:Soft limit").empty());
    ExpectAt({25, 25, -15});
}

}  // namespace
}  // namespace mivora::test
