#include <gtest/gtest.h>

#include <cmath>

#include "core/conversions.h"
#include "sim_test_util.h"

namespace mivora::sim {
namespace {

using test::Ask;

constexpr double kStep = 1.0 / 200;  // mm

// "L0" stays busy until every earlier vector is done; the time a vector takes follows
// "V" (dominant axis in VN mode, along the path in VK mode), "XM" and "A".
TEST(Motion, ZeroVectorIsBusyUntilIdle)
{
    struct Case {
        const char* mode;
        const char* speed;
        const char* override;
        const char* vector;
        double seconds;
    } const cases[] = {
        {"0VK", "0V1000", "0XM100", "0L1000", 1.025},
        {"0VK", "0V1000", "0XM200", "0L1000", 0.55},
        {"0VN", "0V1000", "0XM100", "0L1000,1000", 1.025},
        {"0VK", "0V1000", "0XM100", "0L1000,1000", 1.432},
    };
    for (const Case& c : cases) {
        Unit unit(test::VirtualUnit());
        test::Send(unit, {c.mode, "0A40", c.speed, c.override, c.vector});
        EXPECT_EQ(Ask(unit, "0L0"), "1");
        unit.Advance(c.seconds * 1000 * 0.9);
        EXPECT_EQ(Ask(unit, "0L0"), "1") << c.vector;
        EXPECT_EQ(unit.State().sr6 & 0x40, 0x40);
        ASSERT_TRUE(unit.AdvanceUntilIdle(10000));
        EXPECT_NEAR(unit.NowMs(), c.seconds * 1000, c.seconds * 20) << c.vector;
        EXPECT_EQ(Ask(unit, "0L0"), "0");
        EXPECT_EQ(unit.State().sr6 & 0x40, 0);
        EXPECT_DOUBLE_EQ(unit.Position()[0], 40.0);
        EXPECT_EQ(Ask(unit, "0P4"), std::string(c.vector) == "0L1000" ? "0 1000,0,0," : "0 1000,1000,0,");
    }
}

// "B" belongs to the junction at the end of the vector queued after it: the path runs
// through there at that speed when the next vector is a "C"; an "L" stops there.
TEST(Motion, BrakingValueSetsTheJunctionAtTheEndOfTheNextVector)
{
    Unit unit(test::VirtualUnit());
    test::Send(unit, {"0VN", "0A40", "0V4000", "0B500", "0L4000", "0B3000", "0C4000,400", "0B100", "0C4000", "0L4000"});
    ASSERT_TRUE(unit.AdvanceUntilIdle(20000));
    const std::vector<JunctionPass> passes = unit.Junctions();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].vector, 1u);
    EXPECT_NEAR(passes[0].rate, 500, 50);
    EXPECT_EQ(passes[1].vector, 2u);
    EXPECT_NEAR(passes[1].rate, 3000, 50);
    EXPECT_DOUBLE_EQ(unit.Position()[0], 35.0 + 4 * 20.0);
}

TEST(Motion, AxesStallAtTheirEndStopsAndTheCounterFollows)
{
    Unit unit(test::VirtualUnit());
    ASSERT_EQ(Ask(unit, "0V8000"), "0");
    ASSERT_EQ(Ask(unit, "0L-12000,0,-8000"), "0");  // 60 mm towards X 0, 40 mm up
    ASSERT_TRUE(unit.AdvanceUntilIdle(60000));
    EXPECT_DOUBLE_EQ(unit.Position()[0], -2.0);
    EXPECT_DOUBLE_EQ(unit.Position()[2], 2.0);
    EXPECT_EQ(Ask(unit, "0P4"), "0 -7400,0,-2800,");  // Z counted the other way round
}

TEST(Motion, InstantClockFinishesBeforeTheNextRequest)
{
    UnitOptions options;
    options.clock = ClockMode::Instant;
    Unit unit(options);
    ASSERT_EQ(Ask(unit, "0L1000"), "0");
    EXPECT_EQ(Ask(unit, "0L0"), "0");
    EXPECT_DOUBLE_EQ(unit.Position()[0], 40.0);
}

// A 20 mm X move at 10 mm/s, stopped half-way by the Stop button on input 7.
class InterruptedMove : public testing::Test {
protected:
    void SetUp() override
    {
        test::Send(unit, {"0SW0,80", "0SW1,00", "0SW2,00", "0SW3,00", "0V2000", "0L4000"});
        unit.Advance(1000);
        pressedAt = unit.Position()[0];
        unit.Press(7);
        unit.Advance(100);
        stoppedAt = unit.Position()[0];
    }

    Unit unit{test::VirtualUnit()};
    double pressedAt = 0;
    double stoppedAt = 0;
};

TEST_F(InterruptedMove, LatchesTheCauseAndStopsWhereItWas)
{
    EXPECT_GT(stoppedAt, 40.0);
    EXPECT_LT(stoppedAt, 50.0);
    EXPECT_NEAR(stoppedAt, pressedAt + 0.25, 0.01);  // braking from 2000 steps/s at A40
    EXPECT_EQ(Ask(unit, "0L0"), "9");                // busy, interruption pending
    EXPECT_EQ(Ask(unit, "0L200"), "9");              // no new vector while halted
    EXPECT_EQ(Ask(unit, "0SR4"), "8 80");
    EXPECT_EQ(Ask(unit, "0SR5"), "8 00");
    EXPECT_EQ(Ask(unit, "0SR6"), "8 40");  // reading it acknowledges
    EXPECT_EQ(Ask(unit, "0SR6"), "0 40");
    unit.Release(7);
    unit.Advance(5000);
    EXPECT_DOUBLE_EQ(unit.Position()[0], stoppedAt);
    EXPECT_EQ(Ask(unit, "0SR4"), "0 80");  // still the cause of the last interruption
}

TEST_F(InterruptedMove, GoResumesToTheOriginalEndPoint)
{
    ASSERT_EQ(Ask(unit, "0SR6"), "8 40");
    unit.Release(7);
    EXPECT_EQ(Ask(unit, "0B100"), "0");
    EXPECT_EQ(Ask(unit, "0G"), "0");
    ASSERT_TRUE(unit.AdvanceUntilIdle(10000));
    EXPECT_DOUBLE_EQ(unit.Position()[0], 55.0);
    EXPECT_EQ(Ask(unit, "0P4"), "0 4000,0,0,");
}

// The lift of an interruption: "K" sets the stopped path aside, the lift and the
// return run as new vectors, "R" brings the path back and "G" finishes it.
TEST_F(InterruptedMove, SetAsideForALiftAndBack)
{
    ASSERT_EQ(Ask(unit, "0SR6"), "8 40");
    unit.Release(7);
    ASSERT_EQ(Ask(unit, "0K"), "0");
    EXPECT_EQ(Ask(unit, "0L0"), "0");
    ASSERT_EQ(Ask(unit, "0L0,0,-2000"), "0");  // up 10 mm
    ASSERT_TRUE(unit.AdvanceUntilIdle(10000));
    EXPECT_DOUBLE_EQ(unit.Position()[2], -2.0);
    EXPECT_DOUBLE_EQ(unit.Position()[0], stoppedAt);
    ASSERT_EQ(Ask(unit, "0L0,0,2000"), "0");
    ASSERT_TRUE(unit.AdvanceUntilIdle(10000));
    EXPECT_EQ(Ask(unit, "0R"), "0");
    EXPECT_EQ(Ask(unit, "0L0"), "1");  // the path is back, waiting
    EXPECT_EQ(Ask(unit, "0G"), "0");
    ASSERT_TRUE(unit.AdvanceUntilIdle(10000));
    EXPECT_DOUBLE_EQ(unit.Position()[0], 55.0);
    EXPECT_DOUBLE_EQ(unit.Position()[2], -12.0);
}

TEST_F(InterruptedMove, DropForgetsThePath)
{
    EXPECT_EQ(Ask(unit, "0D"), "0");
    EXPECT_EQ(Ask(unit, "0L0"), "0");
    EXPECT_FALSE(unit.State().pending);
    EXPECT_EQ(Ask(unit, "0L200"), "0");
    unit.Advance(10);
    EXPECT_EQ(Ask(unit, "0L0"), "9");  // the Stop button is still held: stopped at once
    EXPECT_DOUBLE_EQ(unit.Position()[0], stoppedAt);
    unit.Release(7);
    EXPECT_EQ(Ask(unit, "0D"), "0");
    EXPECT_EQ(Ask(unit, "0L200"), "0");
    ASSERT_TRUE(unit.AdvanceUntilIdle(10000));
    EXPECT_NEAR(unit.Position()[0], stoppedAt + 1.0, 1e-9);
}

TEST(SoftwareStop, StopsWithTheSoftwareBit)
{
    Unit unit(test::VirtualUnit());
    ASSERT_EQ(Ask(unit, "0V2000"), "0");
    ASSERT_EQ(Ask(unit, "0L4000"), "0");
    unit.Advance(500);
    EXPECT_EQ(Ask(unit, "0H"), "8");
    unit.Advance(100);
    const double stopped = unit.Position()[0];
    EXPECT_LT(stopped, 55.0);
    EXPECT_EQ(Ask(unit, "0SR4"), "8 00");
    EXPECT_EQ(Ask(unit, "0SR6"), "8 50");
    unit.Advance(1000);
    EXPECT_DOUBLE_EQ(unit.Position()[0], stopped);
    EXPECT_EQ(Ask(unit, "0G"), "0");
    ASSERT_TRUE(unit.AdvanceUntilIdle(10000));
    EXPECT_DOUBLE_EQ(unit.Position()[0], 55.0);
}

// An operator stop with nothing moving is still an interruption (a program stop relies
// on it); "G" just acknowledges it.
TEST(SoftwareStop, WhileStandingStill)
{
    Unit unit(test::VirtualUnit());
    EXPECT_EQ(Ask(unit, "0H"), "8");
    EXPECT_EQ(Ask(unit, "0P4"), "8 0,0,0,");
    EXPECT_EQ(Ask(unit, "0G"), "0");
    EXPECT_EQ(Ask(unit, "0SR6"), "0 10");
}

// Referencing: search towards the switch until it closes, back off with the inverted
// polarity until it opens, preset the counter there.
TEST(ReferenceSwitches, CloseAndOpenAtTheirEnds)
{
    struct Case {
        int axis;
        bool atOrigin;
        double switchAt;  // mm
    } const cases[] = {
        {0, true, -0.2}, {1, true, -0.2}, {2, true, 0.2}, {0, false, 210.2}, {2, false, -50.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << (c.atOrigin ? " origin" : " limit"));
        UnitOptions options = test::VirtualUnit();
        options.refAtOrigin[c.axis] = c.atOrigin;
        Unit unit(options);
        const double toward = c.switchAt > options.start[c.axis] ? 1 : -1;
        // A machine-sense step count as a vector text (the unit counts Z the other way).
        auto vector = [&](double mm) {
            long steps[3] = {0, 0, 0};
            steps[c.axis] = std::lround(mm * 200) * (c.axis == 2 ? -1 : 1);
            return "0L" + std::to_string(steps[0]) + "," + std::to_string(steps[1]) + "," + std::to_string(steps[2]);
        };
        const std::string bit = ByteToHex(static_cast<uint8_t>(1 << c.axis));
        test::Send(unit, {"0SW0," + bit, "0SW1,00", "0SW2,00", "0SW3,00", "0V800", vector(300 * toward)});
        ASSERT_TRUE(unit.AdvanceUntilIdle(200000));
        EXPECT_EQ(Ask(unit, "0SR4"), "8 " + bit);
        EXPECT_EQ(unit.State().inputs & (1 << c.axis), 0);  // pressed reads 0
        EXPECT_NEAR(unit.Position()[c.axis], c.switchAt + 0.04 * toward, 2 * kStep);

        test::Send(unit, {"0D", "0SW2,FF", "0SW3,FF", "0V200", vector(-5 * toward)});
        ASSERT_TRUE(unit.AdvanceUntilIdle(200000));
        EXPECT_EQ(unit.State().inputs & (1 << c.axis), 1 << c.axis);
        EXPECT_NEAR(unit.Position()[c.axis], c.switchAt - kStep * toward, kStep / 2);

        test::Send(unit, {"0D", std::string("0N") + "XYZ"[c.axis] + "0"});
        EXPECT_EQ(unit.State().counter[c.axis], 0);
    }
}

// The tool sensor closes when the tool tip reaches its top; with polarity bit 15 set the
// approach stops on contact, with it clear the back-off stops when the contact opens.
TEST(ToolSensor, ContactFollowsTheToolTip)
{
    UnitOptions options = test::VirtualUnit();
    options.toolLength = 5;  // the contact closes at machine Z -27 + 5
    Unit unit(options);
    EXPECT_EQ(Ask(unit, "0I2"), "0 7F");
    test::Send(unit, {"0SW0,00", "0SW1,80", "0SW2,00", "0SW3,80", "0V400", "0L0,0,4000"});
    ASSERT_TRUE(unit.AdvanceUntilIdle(60000));
    EXPECT_EQ(Ask(unit, "0SR5"), "8 80");
    EXPECT_EQ(Ask(unit, "0I2"), "8 FF");
    EXPECT_NEAR(unit.Position()[2], -22.0 - 2 * kStep, kStep);

    test::Send(unit, {"0D", "0SW3,00", "0V200", "0L0,0,-2000"});
    ASSERT_TRUE(unit.AdvanceUntilIdle(60000));
    EXPECT_EQ(Ask(unit, "0SR5"), "8 80");
    EXPECT_EQ(Ask(unit, "0I2"), "8 7F");
    EXPECT_NEAR(unit.Position()[2], -22.0 + kStep, kStep / 2);

    unit.SetToolLength(6);  // a longer tool touches again where the machine stands
    EXPECT_EQ(Ask(unit, "0D"), "0");
    EXPECT_EQ(Ask(unit, "0I2"), "0 FF");
    unit.Press(kSensorButtonInput);
    EXPECT_EQ(Ask(unit, "0I2"), "0 BF");
}

}  // namespace
}  // namespace mivora::sim
