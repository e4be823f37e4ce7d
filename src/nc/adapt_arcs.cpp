/*
 * Tries each arc with its centre words read as a position and as an offset from the start, and
 * keeps only which readings fit. Decide then weighs all arcs together and changes nothing, so its
 * answer covers the arcs added so far.
 */
#include "nc/adapt_arcs.h"

#include <algorithm>
#include <cmath>

#include "nc/arc_fit.h"

namespace mivora {
namespace {

using Point = std::array<double, 3>;

// Plane axes: XY 0,1; XZ 0,2; YZ 1,2.
std::array<int, 2> PlaneAxes(int plane)
{
    return plane == 18 ? std::array{0, 2} : plane == 19 ? std::array{1, 2} : std::array{0, 1};
}

double InPlane(const std::array<int, 2>& ax, const Point& a, const Point& b)
{
    return std::hypot(a[ax[0]] - b[ax[0]], a[ax[1]] - b[ax[1]]);
}

bool Fits(const std::array<int, 2>& ax, const Point& s, const Point& e, const Point& c)
{
    // The start sets the radius and the end's distance from the centre is held against it. The
    // last argument marks a start and end that coincide in the plane.
    const double radius = InPlane(ax, s, c);
    return ArcEndFits(radius, std::fabs(InPlane(ax, e, c) - radius), InPlane(ax, s, e) < 1e-6);
}

}  // namespace

void ArcCentreVotes::Add(int line, int plane, const Point& start, const Point& end, const Point& centreWords,
                         const std::array<bool, 3>& given)
{
    // A centre word not given is the start's own coordinate in either reading.
    Point absolute = start;
    // From (10, 0) to (0, 10) with I-10 J0, the offset reading puts the centre at (0, 0) and both
    // radii are 10. The position reading puts it at (-10, 0), with radii 20 and about 14.1, so
    // only the offset fits.
    Point relative = start;
    for (int a = 0; a < 3; ++a) {
        if (given[a]) {
            absolute[a] = centreWords[a];
            relative[a] = start[a] + centreWords[a];
        }
    }
    const auto ax = PlaneAxes(plane);
    arcs_.push_back(
        {line, Fits(ax, start, end, absolute), Fits(ax, start, end, relative), InPlane(ax, absolute, relative) < 1e-6});
}

ArcCentreVotes::Decision ArcCentreVotes::Decide() const
{
    const Arc* absoluteOnly = nullptr;
    const Arc* relativeOnly = nullptr;
    const Arc* both = nullptr;
    for (const Arc& r : arcs_) {
        if (!r.Absolute && !r.Relative)
            return {Reading::Refused, r.Line, "koncový bod neleží na kružnici ani při jednom čtení středu I, J, K"};
        if (r.Absolute && !r.Relative && !absoluteOnly)
            absoluteOnly = &r;
        if (r.Relative && !r.Absolute && !relativeOnly)
            relativeOnly = &r;
        if (r.Absolute && r.Relative && !r.Same && !both)
            both = &r;
    }
    // The later of the two lines is reported, where the contradiction first shows.
    if (absoluteOnly && relativeOnly)
        return {Reading::Refused, std::max(absoluteOnly->Line, relativeOnly->Line),
                "jedny oblouky mají střed I, J, K jako polohu, jiné vůči začátku oblouku"};
    if (relativeOnly)
        return {Reading::Relative, 0, {}};
    // Arcs that fit both ways follow any arc that fits one way only; without such an arc nothing
    // settles them.
    if (both && !absoluteOnly)
        return {Reading::Refused, both->Line,
                "střed I, J, K sedí jako poloha i vůči začátku oblouku, každé čtení dá jiný oblouk"};
    return {};
}

}  // namespace mivora
