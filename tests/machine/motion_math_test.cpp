/*
 * Checks the motion arithmetic that needs no machine state: rounding and conversion between
 * millimetres and steps, the choice of the dominant axis, the join between two legs, and the
 * splitting of arcs and rapids into straight legs. The functions are called directly with literal
 * points, mostly from tables of cases, so the tests share only constants and can run in any order.
 * Lengths are in steps where OsyInt is used and in millimetres where Osy is.
 */
#include "machine/motion_math.h"

#include <gtest/gtest.h>
#include "link/commands.h"

#include <cmath>
#include <numbers>

namespace mivora {
namespace {

constexpr double kPi = std::numbers::pi;
const Osy k200{200, 200, 200};

// Values beyond the int32 range stop at its limits and NaN becomes 0; a plain cast of either would
// be undefined behaviour in C++.
TEST(RoundHalfEven, TiesGoToTheEvenNeighbour)
{
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{0.5, 0},    {1.5, 2},    {2.5, 2},          {-0.5, 0},          {-1.5, -2}, {-2.5, -2},
                 {2.4999, 2}, {2.5001, 3}, {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {NAN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(StepConversion, MillimetresToSteps)
{
    EXPECT_EQ(MmNaKroky({1.0f, -0.5f, -1.5f}, k200, 0), (OsyInt{200, -100, -300}));
    // Ties round to even: 1.25 mm and 1.75 mm at 2 steps/mm are 2.5 and 3.5 steps.
    EXPECT_EQ(MmNaKroky({1.25f, 1.75f, -1.25f}, {2, 2, 2}, 0), (OsyInt{2, 4, -2}));
}

TEST(StepConversion, SquarenessCorrectionShiftsXByY)
{
    // 1 mm of X per metre of Y: at Y = 100 mm, X moves 0.1 mm = 20 steps.
    OsyInt s = MmNaKroky({10, 100, 0}, k200, 1.0);
    // X is (10 + 0.1) * 200 = 2020 steps while Y stays uncorrected. The way back has to take the
    // 0.1 mm off again, or X would read 10.1.
    EXPECT_EQ(s, (OsyInt{2020, 20000, 0}));
    Osy back = CountsToMm(s, k200, 1.0);
    EXPECT_NEAR(back.x, 10.0, 1e-5);
    EXPECT_NEAR(back.y, 100.0, 1e-5);
}

// The origin is added in millimetres before each axis is scaled by its own steps per mm: (1 + 10)
// * 100 = 1100 and (-3 - 5) * 400 = -3200.
TEST(StepConversion, ProgramPointsAddTheWorkOrigin)
{
    EXPECT_EQ(ProgramNaKroky({1, 2, -3}, {10, 20, -5}, {100, 200, 400}, 0), (OsyInt{1100, 4400, -3200}));
}

// Travel is compared by magnitude, so -5 and 5 tie.
TEST(Dominant, TiesGoToTheEarlierAxis)
{
    EXPECT_EQ(Dominant({0, 0, 0}, {5, -5, 5}).axis, 0);
    EXPECT_EQ(Dominant({0, 0, 0}, {1, -5, 5}).axis, 1);
    EXPECT_EQ(Dominant({0, 0, 0}, {1, -5, 6}).axis, 2);
    EXPECT_EQ(Dominant({0, 0, 0}, {1, -5, 6}).length, 6);
}

// The arguments run backwards in time: the next point, the junction, the point before it, then the
// limit in degrees.
TEST(JeNavazny, LimitAngleDecidesTheJunction)
{
    const OsyInt old{0, 0, 0}, last{100, 0, 0};
    // The leg is a million steps long so that rounding its end to whole steps cannot blur the 0.1
    // degree between the cases around the limit.
    auto turn = [&](double deg) {
        double a = deg * kPi / 180;
        return OsyInt{100 + int32_t(std::lround(1e6 * std::cos(a))), int32_t(std::lround(1e6 * std::sin(a))), 0};
    };
    EXPECT_TRUE(JeNavazny(turn(0), last, old, 35));  // straight on
    EXPECT_TRUE(JeNavazny(turn(34.9), last, old, 35));
    EXPECT_FALSE(JeNavazny(turn(35.1), last, old, 35));
    EXPECT_FALSE(JeNavazny(turn(180), last, old, 35));  // reversal
    EXPECT_FALSE(JeNavazny(turn(180), last, old, 179));
    EXPECT_TRUE(JeNavazny(turn(0), last, old, 0.001));
    // Degenerate junctions never join.
    EXPECT_FALSE(JeNavazny(turn(0), old, old, 35));
    EXPECT_FALSE(JeNavazny(last, last, old, 35));
}

// A positive sweep is counterclockwise. Clockwise from +X to +Y goes the long way round, hence
// -270 degrees, and equal start and end mean a full turn, not an empty arc.
TEST(PlanArc, SweepFollowsTheDirection)
{
    struct Case {
        uint8_t plane;
        Osy start, centre, end;
        bool cw;
        double sweep;
    } cases[] = {
        {1, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, false, kPi / 2},
        {1, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, true, -3 * kPi / 2},
        {1, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, true, -2 * kPi},  // full circle
        {1, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, false, 2 * kPi},
        {2, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, true, kPi / 2},  // XZ: clockwise inverted
        {3, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, false, kPi / 2},
        {0, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, false, kPi / 2},  // unknown plane is XY
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PlanArc(c.plane, c.start, c.centre, c.end, c.cw, 0.004).sweep, c.sweep, 1e-9)
            << int(c.plane) << " cw=" << c.cw;
}

// The chord count must be the smallest that keeps the tolerance. For this half circle of radius 10
// it is 56: the chord height is about 0.0039 mm, and with 55 it would be about 0.0041.
TEST(PlanArc, ChordsStayWithinTheTolerance)
{
    ArcPlan arc = PlanArc(1, {10, 0, 0}, {0, 0, 0}, {-10, 0, -2}, false, 0.004);
    double sagitta = arc.r * (1 - std::cos(arc.delta / 2));
    EXPECT_LE(sagitta, 0.004);
    double fewerChords = arc.r * (1 - std::cos(arc.sweep / (arc.n - 1) / 2));
    EXPECT_GT(fewerChords, 0.004);
    Osy last = ArcPoint(arc, arc.n);
    EXPECT_NEAR(last.x, -10, 1e-5);
    EXPECT_NEAR(last.y, 0, 1e-5);
    EXPECT_NEAR(last.z, -2, 1e-5);  // helix: the third axis advances with the chords
    EXPECT_NEAR(ArcPoint(arc, 1).z, -2.0 / arc.n, 1e-6);
}

TEST(PlanArc, RadiusWithinToleranceIsOneChord)
{
    EXPECT_EQ(PlanArc(1, {0.004f, 0, 0}, {0, 0, 0}, {0, 0.004f, 0}, false, 0.004).n, 1);
    EXPECT_EQ(PlanArc(1, {0.005f, 0, 0}, {0, 0, 0}, {0, 0.005f, 0}, false, 0.004).n, 1);
    // At this radius one chord may span about 157 degrees, enough for the quarter above but not
    // for a full turn, which takes three.
    EXPECT_EQ(PlanArc(1, {0.005f, 0, 0}, {0, 0, 0}, {0.005f, 0, 0}, false, 0.004).n, 3);
}

// In plane 3 the arc lies in Y and Z, and X is the third axis. The radius is 1 and the start angle
// 0, so the first point is simply the cosine and sine of one chord angle, here 10 degrees.
TEST(PlanArc, FirstPointKeepsTheStartsThirdAxis)
{
    Osy p = PrvniBodOblouku(3, {5, 1, 0}, {5, 0, 0}, {5, 0, 1}, false, 0.004);
    ArcPlan arc = PlanArc(3, {5, 1, 0}, {5, 0, 0}, {5, 0, 1}, false, 0.004);
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_NEAR(p.y, std::cos(arc.delta), 1e-6);
    EXPECT_NEAR(p.z, std::sin(arc.delta), 1e-6);
}

// Either order makes the XY travel at the higher of the two heights. Legs without length are
// dropped unless the flag asks for both.
TEST(PlanRapid, ZFirstWhenRisingZLastWhenSinking)
{
    struct Case {
        OsyInt last, target;
        bool always;
        int count;
        OsyInt first;
    } cases[] = {
        {{0, 0, -100}, {50, 60, 0}, false, 2, {0, 0, 0}},          // rising: Z first
        {{0, 0, 0}, {50, 60, -100}, false, 2, {50, 60, 0}},        // sinking: XY first
        {{0, 0, -100}, {50, 60, -100}, false, 1, {50, 60, -100}},  // level: XY only
        {{0, 0, -100}, {0, 0, 0}, false, 1, {0, 0, 0}},            // straight up: Z only
        {{0, 0, 0}, {0, 0, -100}, false, 1, {0, 0, -100}},         // straight down: Z only
        {{5, 5, -5}, {5, 5, -5}, true, 2, {5, 5, -5}},             // always two legs, even of length 0
        {{5, 5, -5}, {5, 5, -5}, false, 0, {}},
    };
    for (const auto& c : cases) {
        RapidLegs legs = PlanRapid(c.last, c.target, c.always);
        // Stops the test on a wrong count, because the count is used as an index below.
        ASSERT_EQ(legs.count, c.count);
        if (c.count > 0) {
            EXPECT_EQ(legs.leg[0], c.first);
            EXPECT_EQ(legs.leg[c.count - 1], c.target);
        }
    }
}

}  // namespace
}  // namespace mivora
