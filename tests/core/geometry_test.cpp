/*
 * Checks the vector arithmetic, angles, distances, arc construction and corner cosine that work on
 * three-axis points. A plane number picks the two axes used: 1 is XY, 2 is XZ and 3 is YZ, and
 * other numbers give zero or leave the outputs as they were. Angles are in radians from 0 up to a
 * full turn, and an arc is given by its two end points and a signed sweep, from which centre,
 * radius, end angles and bounding box are derived. Exact comparisons are used where a result must
 * hit an axis value, tolerances where single-precision input limits it.
 */
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace mivora {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Geometry, OsyArithmetic)
{
    // These components are sums of powers of two, so the float results are exact and can be
    // compared with ==.
    const Osy a{1.5f, -2.0f, 0.25f};
    const Osy b{0.5f, 4.0f, -1.0f};
    EXPECT_EQ(OsyAdd(a, b), (Osy{2.0f, 2.0f, -0.75f}));
    EXPECT_EQ(OsySub(a, b), (Osy{1.0f, -6.0f, 1.25f}));
    EXPECT_EQ(OsyMax(a), 1.5);
    EXPECT_EQ(OsyMin(a), -2.0);
}

TEST(Geometry, PlaneAngleByQuadrantAndPlane)
{
    const Osy o{};
    // With x = 1, a y of 1e-7 still counts and gives an angle of 1e-7; the result is 0 when both
    // components are tiny. In plane 2 the target (0, 5, -1) ignores y and points along negative z,
    // hence 3π/2.
    const struct {
        int p;
        Osy b;
        double expected;
    } cases[] = {
        {1, {1, 0, 0}, 0},
        {1, {1, 1, 0}, kPi / 4},
        {1, {0, 1, 0}, kPi / 2},
        {1, {-1, 0, 0}, kPi},
        {1, {-1, -1, 0}, 5 * kPi / 4},
        {1, {0, -1, 0}, 3 * kPi / 2},
        {1, {1, 1e-7f, 0}, 1e-7},
        {1, {0.0000005f, 0.0000005f, 0}, 0},  // both below the noise threshold
        {2, {0, 5, -1}, 3 * kPi / 2},         // XZ: x, then z
        {3, {5, -1, 0}, kPi},                 // YZ: y, then z
        {0, {1, 1, 1}, 0},
        {4, {1, 1, 1}, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PlaneAngle(c.p, o, c.b), c.expected, 1e-12) << c.p << " " << c.b.x << "," << c.b.y << "," << c.b.z;

    // The axis directions come out exactly, not merely close.
    EXPECT_EQ(PlaneAngle(1, o, {0, -1, 0}), 3 * kPi / 2);
    // Callers comparing with an axis direction can rely on equality here, so rounding must not
    // leave the result one bit off.
    EXPECT_EQ(PlaneAngle(1, o, {-3, 0, 0}), kPi);
    EXPECT_EQ(PlaneAngle(1, o, {0, 2, 0}), kPi / 2);
}

TEST(Geometry, NormAngleWrapsOnceAndSnaps)
{
    // The snap matters at the seam: -1e-16 plus a full turn rounds to 2π itself, which would lie
    // outside the range, so 0 is expected. Likewise π + 5e-16 is the next double after π and is
    // pulled back to π.
    EXPECT_EQ(NormAngle(2 * kPi), 0.0);
    EXPECT_EQ(NormAngle(-kPi / 2), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(NormAngle(2 * kPi + 1), 1);
    EXPECT_DOUBLE_EQ(NormAngle(-1), 2 * kPi - 1);
    EXPECT_EQ(NormAngle(kPi + 5e-16), kPi);
    EXPECT_EQ(NormAngle(-1e-16), 0.0);
}

TEST(Geometry, Distances)
{
    // The differences are 3, 4 and 12, so the XY distance is 5 and the spatial one is 13, while
    // the other planes combine 12 with 3 or 4.
    const Osy a{1, 2, 3};
    const Osy b{4, 6, 15};
    EXPECT_DOUBLE_EQ(PlaneDistance(1, a, b), 5);
    EXPECT_DOUBLE_EQ(PlaneDistance(2, a, b), std::hypot(3.0, 12.0));
    EXPECT_DOUBLE_EQ(PlaneDistance(3, a, b), std::hypot(4.0, 12.0));
    EXPECT_EQ(PlaneDistance(9, a, b), 0);
    EXPECT_DOUBLE_EQ(Distance3(a, b), 13);
    // The tolerance lies between these two cases: about 5e-7 apart is still the same point, 1e-5
    // is not.
    EXPECT_TRUE(SamePoint(a, {1.0000005f, 2, 3}));
    EXPECT_FALSE(SamePoint(a, {1, 2, 3.00001f}));
}

// The sweep s is positive counter-clockwise and negative clockwise. The box covers the curve
// itself, not just its end points: the half turn from (1,0) to (-1,0) reaches y = 1 although both
// ends have y = 0.
struct ArcCase {
    Osy a;
    Osy b;
    double s;
    Osy centre;
    double radius;
    double start;
    double end;
    Osy min;
    Osy max;
};

TEST(Geometry, ArcsInTheXYPlane)
{
    const ArcCase cases[] = {
        // Quarter arcs about the origin, counter-clockwise.
        {{1, 0, 0}, {0, 1, 0}, kPi / 2, {0, 0, 0}, 1, 0, kPi / 2, {0, 0, 0}, {1, 1, 0}},
        {{0, 1, 0}, {-1, 0, 0}, kPi / 2, {0, 0, 0}, 1, kPi / 2, kPi, {-1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, -1, 0}, kPi / 2, {0, 0, 0}, 1, kPi, 3 * kPi / 2, {-1, -1, 0}, {0, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, kPi / 2, {0, 0, 0}, 1, 3 * kPi / 2, 0, {0, -1, 0}, {1, 0, 0}},
        // Clockwise quarter from (0,1) to (1,0).
        {{0, 1, 0}, {1, 0, 0}, -kPi / 2, {0, 0, 0}, 1, kPi / 2, 0, {0, 0, 0}, {1, 1, 0}},
        // Half turns reach one full radius beyond the chord.
        {{1, 0, 0}, {-1, 0, 0}, kPi, {0, 0, 0}, 1, 0, kPi, {-1, 0, 0}, {1, 1, 0}},
        {{-1, 0, 0}, {1, 0, 0}, -kPi, {0, 0, 0}, 1, kPi, 0, {-1, 0, 0}, {1, 1, 0}},
        {{0, -1, 0}, {0, 1, 0}, kPi, {0, 0, 0}, 1, 3 * kPi / 2, kPi / 2, {0, -1, 0}, {1, 1, 0}},
        // Off the origin, passing angle 0.
        {{10, 9, -2}, {10, 11, -2}, kPi, {10, 10, -2}, 1, 3 * kPi / 2, kPi / 2, {10, 9, -2}, {11, 11, -2}},
    };
    for (const auto& c : cases) {
        // The wrong x, y and radius prove that the call writes them. The z starts at its expected
        // value because the caller has to supply the axis outside the plane.
        Osy centre{7, 7, c.centre.z};
        double radius = -1;
        ArcCentreRadius(1, c.a, c.b, c.s, centre, radius);
        EXPECT_NEAR(radius, c.radius, 1e-6);
        EXPECT_NEAR(centre.x, c.centre.x, 1e-5);
        EXPECT_NEAR(centre.y, c.centre.y, 1e-5);
        EXPECT_EQ(centre.z, c.centre.z) << "the third axis is not written";
        // Start and end angles are those of the end points seen from the centre, so a clockwise
        // quarter from (0,1) to (1,0) starts at π/2 and ends at 0. An end at a full turn is
        // reported as 0.
        EXPECT_NEAR(ArcStartAngle(1, c.a, c.b, c.s), c.start, 1e-9);
        EXPECT_NEAR(ArcEndAngle(1, c.a, c.b, c.s), c.end, 1e-9);

        Osy min{};
        Osy max{};
        ArcBox(1, c.a, c.b, c.s, min, max);
        // Pointers to members let one loop compare the three axes, z included, which must come
        // through from the end points.
        for (auto axis : {&Osy::x, &Osy::y, &Osy::z}) {
            EXPECT_NEAR(min.*axis, c.min.*axis, 1e-5) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
            EXPECT_NEAR(max.*axis, c.max.*axis, 1e-5) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
        }
    }
}

TEST(Geometry, ArcBoxOfTheOtherPlanesAndDegenerateArcs)
{
    Osy min{};
    Osy max{};
    // XZ plane: x first, z second; a quarter from (1, y, 0) to (0, y, 1) about (0, y, 0).
    ArcBox(2, {1, 5, 0}, {0, 5, 1}, kPi / 2, min, max);
    // The minimum is exact since it comes from end point coordinates, and y stays 5 on this plane.
    EXPECT_EQ(min, (Osy{0, 5, 0}));
    EXPECT_NEAR(max.x, 1, 1e-6);
    EXPECT_NEAR(max.z, 1, 1e-6);

    // No sweep: the box of the end points, no infinite radius.
    ArcBox(1, {1, 2, 0}, {3, 4, 0}, 0, min, max);
    // Chord and sweep fix the radius by division by the sine of half the sweep, which is zero
    // here, so this case has to bypass that step.
    EXPECT_EQ(min, (Osy{1, 2, 0}));
    EXPECT_EQ(max, (Osy{3, 4, 0}));

    // An unknown plane leaves the outputs alone.
    min = {9, 9, 9};
    ArcBox(0, {1, 2, 0}, {3, 4, 0}, kPi / 2, min, max);
    EXPECT_EQ(min, (Osy{9, 9, 9}));
}

TEST(Geometry, CornerCosine)
{
    // The arguments are the point before, the corner and the point after, and the cosine is
    // between the legs leaving the corner. A leg of zero length has no direction and yields 0. In
    // the last case the first leg is 4,000,000,000 counts long, beyond 32-bit range, so the
    // difference must be taken in a wider type.
    const OsyInt v{0, 0, 0};
    EXPECT_DOUBLE_EQ(CornerCosine({-10, 0, 0}, v, {10, 0, 0}), -1);   // straight on
    EXPECT_NEAR(CornerCosine({-10, 0, 0}, v, {0, 10, 0}), 0, 1e-12);  // right angle
    EXPECT_DOUBLE_EQ(CornerCosine({10, 0, 0}, v, {10, 0, 0}), 1);     // turning back
    EXPECT_EQ(CornerCosine(v, v, {10, 0, 0}), 0);                     // no leg before
    EXPECT_EQ(CornerCosine({10, 0, 0}, v, v), 0);                     // no leg after
    // Far apart counts do not overflow.
    EXPECT_DOUBLE_EQ(CornerCosine({-2000000000, 0, 0}, {2000000000, 0, 0}, {2000000000, 2000000000, 0}), 0);
}

}  // namespace
}  // namespace mivora
