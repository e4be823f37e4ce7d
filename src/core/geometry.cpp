/*
 * Turns two points and a signed sweep into directions, a radius, a centre and a bounding box. Axes
 * maps the plane selector to two member pointers, and the plane routines do their arithmetic
 * through them, so one body serves all three planes. PlaneAngle gives the chord's direction; the
 * arc routines turn it by an amount derived from the sweep, and ArcBox combines their results.
 * Nothing is stored between calls.
 */
#include "core/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace mivora {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kTiny = 0.000001;

// The plane's first (u) and second (v) axis.
struct PlaneAxes {
    float Osy::*u;
    float Osy::*v;
};

std::optional<PlaneAxes> Axes(int p)
{
    switch (p) {
        case 1:
            return PlaneAxes{&Osy::x, &Osy::y};
        case 2:
            return PlaneAxes{&Osy::x, &Osy::z};
        case 3:
            return PlaneAxes{&Osy::y, &Osy::z};
        default:
            return std::nullopt;
    }
}

double Square(double value)
{
    return value * value;
}

double SquaredDistance(const OsyInt& a, const OsyInt& b)
{
    return Square(static_cast<double>(b.x) - a.x) + Square(static_cast<double>(b.y) - a.y) +
           Square(static_cast<double>(b.z) - a.z);
}

// The angle of the chord A→B turned by the sweep's half-turn complement: the start and
// end angles of the arc as seen from its centre.
double TurnedChordAngle(int p, const Osy& A, const Osy& B, double turn)
{
    // Without this check an unknown plane would return the bare turn, because PlaneAngle gives 0
    // for it.
    if (!Axes(p))
        return 0;
    return NormAngle(PlaneAngle(p, A, B) + turn);
}

}  // namespace

Osy OsyAdd(const Osy& a, const Osy& b)
{
    return {static_cast<float>(double(a.x) + b.x), static_cast<float>(double(a.y) + b.y),
            static_cast<float>(double(a.z) + b.z)};
}

Osy OsySub(const Osy& a, const Osy& b)
{
    return {static_cast<float>(double(a.x) - b.x), static_cast<float>(double(a.y) - b.y),
            static_cast<float>(double(a.z) - b.z)};
}

double OsyMax(const Osy& a)
{
    return std::max({a.x, a.y, a.z});
}

double OsyMin(const Osy& a)
{
    return std::min({a.x, a.y, a.z});
}

double PlaneAngle(int p, const Osy& A, const Osy& B)
{
    const auto axes = Axes(p);
    if (!axes)
        return 0;
    const float d1 = B.*axes->u - A.*axes->u;
    const float d2 = B.*axes->v - A.*axes->v;
    const double a1 = std::fabs(d1);
    const double a2 = std::fabs(d2);
    if (a1 <= kTiny && a2 <= kTiny)
        return 0;
    // Dividing the smaller by the larger keeps the ratio at most 1 and the divisor above zero. The
    // signs then pick the quadrant: d1 = d2 = -1 gives π/4, then 3π/4, then 5π/4.
    double angle = a1 > a2 ? std::atan(a2 / a1) : kPi / 2 - std::atan(a1 / a2);
    if (d1 < 0)
        angle = kPi - angle;
    if (d2 < 0)
        angle = kTwoPi - angle;
    return NormAngle(angle);
}

double PlaneDistance(int p, const Osy& A, const Osy& B)
{
    const auto axes = Axes(p);
    if (!axes)
        return 0;
    return std::hypot(double(B.*axes->u) - A.*axes->u, double(B.*axes->v) - A.*axes->v);
}

double Distance3(const Osy& A, const Osy& B)
{
    return std::sqrt(Square(double(B.x) - A.x) + Square(double(B.y) - A.y) + Square(double(B.z) - A.z));
}

bool SamePoint(const Osy& A, const Osy& B)
{
    return std::fabs(double(A.x) - B.x) <= kTiny && std::fabs(double(A.y) - B.y) <= kTiny &&
           std::fabs(double(A.z) - B.z) <= kTiny;
}

double NormAngle(double angle)
{
    // One correction only: -π/2 becomes 3π/2, but 5π would come out as 3π, so an angle must lie
    // less than a turn outside the range.
    if (angle >= kTwoPi)
        angle -= kTwoPi;
    if (angle < 0)
        angle += kTwoPi;
    // The last entry catches a sum rounded up to a whole turn: -1e-17 + 2π is 2π in double and has
    // to become 0 to stay in range.
    for (const double exact : {0.0, kPi / 2, kPi, 3 * kPi / 2, kTwoPi})
        if (std::fabs(angle - exact) <= 1e-15)
            return exact == kTwoPi ? 0.0 : exact;
    return angle;
}

void ArcCentreRadius(int p, const Osy& A, const Osy& B, double s, Osy& centre, double& radius)
{
    const auto axes = Axes(p);
    const double halfSine = std::sin(std::fabs(s) / 2);
    radius = 0;
    if (!axes || std::fabs(halfSine) < 1e-12)
        return;
    // The chord is 2 * radius * sin(|s| / 2). From (1,0) to (0,1) with s = π/2 the chord is √2,
    // radius 1, beta π/4 and the chord direction 3π/4, so gamma is π and the centre (0,0).
    radius = PlaneDistance(p, A, B) / (2 * halfSine);
    const double beta = (kPi - std::fabs(s)) / 2;
    const double gamma = PlaneAngle(p, A, B) + (s > 0 ? beta : -beta);
    centre.*axes->u = static_cast<float>(A.*axes->u + radius * std::cos(gamma));
    centre.*axes->v = static_cast<float>(A.*axes->v + radius * std::sin(gamma));
}

double ArcStartAngle(int p, const Osy& A, const Osy& B, double s)
{
    // From (1,0) to (0,1) with s = π/2 the start is 3π/4 - 3π/4 = 0, and ArcEndAngle gives 3π/4 -
    // π/4 = π/2.
    return TurnedChordAngle(p, A, B, s > 0 ? -(s + kPi) / 2 : -(s - kPi) / 2);
}

double ArcEndAngle(int p, const Osy& A, const Osy& B, double s)
{
    return TurnedChordAngle(p, A, B, s > 0 ? (s - kPi) / 2 : (s + kPi) / 2);
}

void ArcBox(int p, const Osy& A, const Osy& B, double s, Osy& minimum, Osy& maximum)
{
    const auto axes = Axes(p);
    if (!axes)
        return;
    Osy centre = A;
    double r = 0;
    ArcCentreRadius(p, A, B, s, centre, r);
    double b = ArcStartAngle(p, A, B, s);
    double e = ArcEndAngle(p, A, B, s);
    if (s < 0)
        std::swap(b, e);  // now the arc runs counter-clockwise from b to e

    minimum = {std::min(A.x, B.x), std::min(A.y, B.y), std::min(A.z, B.z)};
    maximum = {std::max(A.x, B.x), std::max(A.y, B.y), std::max(A.z, B.z)};

    if (r > 0) {
        const float maxV = static_cast<float>(centre.*axes->v + r);
        const float minU = static_cast<float>(centre.*axes->u - r);
        const float minV = static_cast<float>(centre.*axes->v - r);
        const auto passes = [&](double angle) {
            // When e is not above b the arc crosses angle 0: from 7π/4 to π/4 it passes neither
            // π/2 nor π, but it does reach the circle's largest u, which is set below.
            return e > b ? (b <= angle && angle <= e) : (b <= angle || e >= angle);
        };
        if (e <= b)
            maximum.*axes->u = static_cast<float>(centre.*axes->u + r);
        if (passes(kPi / 2))
            maximum.*axes->v = maxV;
        if (passes(kPi))
            minimum.*axes->u = minU;
        if (passes(3 * kPi / 2))
            minimum.*axes->v = minV;
    }

    for (Osy* corner : {&minimum, &maximum})
        for (float Osy::*axis : {&Osy::x, &Osy::y, &Osy::z})
            if (std::fabs(corner->*axis) < kTiny)
                corner->*axis = 0;
}

double CornerCosine(const OsyInt& P, const OsyInt& V, const OsyInt& N)
{
    const double vp = SquaredDistance(V, P);
    const double vn = SquaredDistance(V, N);
    // The limit applies to squared lengths, so a leg of up to 0.001 counts as zero.
    if (vn <= kTiny || vp <= kTiny)
        return 0;
    // Law of cosines: P, V, N at 0, 10, 20 on one axis give (100 + 100 - 400) / 200 = -1 for a
    // straight run; turning straight back gives 1.
    return (vp + vn - SquaredDistance(P, N)) / (2 * std::sqrt(vp) * std::sqrt(vn));
}

}  // namespace mivora
