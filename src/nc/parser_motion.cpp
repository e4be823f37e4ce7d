// Straight moves and arcs of the parser.
#include <algorithm>
#include <cmath>

#include "core/geometry.h"
#include "nc/arc_fit.h"
#include "nc/arc_sweep.h"
#include "nc/axes.h"
#include "nc/parser_pass.h"

namespace mivora {
namespace {

constexpr char kAxisLetter[3] = {'X', 'Y', 'Z'};

bool Differs(float a, float b)
{
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) > 0.000001;
}

}  // namespace

bool ParserPass::Motion(WorkRecord& w, StepText& st)
{
    if (!ToolSeen && s_.Config.FirstMoveCheck) {
        Fail(kErrMotionBeforeTool, 0, "Err:Motion before Toolchange. ");
        return false;
    }
    Modal = w.Line;
    Target = Current;
    for (int a = 0; a < 3; ++a) {
        if (!ReadAxis(kAxisLetter[a], a, Axis(Target, a)) && FirstMoveAfterTool && s_.Config.FirstMoveCheck) {
            FailMissingAxis(a);
            return false;
        }
    }
    double ignored;
    TakeWord('A', ignored);
    ZTravel = static_cast<float>(std::fabs(static_cast<double>(LastEmitted.z) - static_cast<double>(Target.z)));
    const bool added =
        (w.Line.Code == 1 && Distance3(LastEmitted, Target) > s_.InputFiltr) || w.Line.Code == 0 || FirstMoveAfterTool;
    if (!added) {
        // Too short to send on its own: merged into the next move (see FlushMergedMove).
        w = {};
        st.Clear();
        Current = Target;
        return true;
    }
    for (int a = 0; a < 3; ++a) {
        if (Differs(Axis(Target, a), Axis(Current, a)) || FirstMoveAfterTool) {
            Axis(w.Line.XYZ, a) = Axis(Target, a);
            st.Coordinates = true;
        }
    }
    LastEmitted = Target;
    FirstMoveAfterTool = false;
    Current = Target;
    return true;
}

// Arcs the unit cannot cut as written are refused, as other controls refuse them, instead
// of running somewhere else: no radius, or an end point off the circle. A circle of no size
// that ends where it starts ("G28 G91 Z0." after an arc) cuts nothing and stays allowed.
bool ParserPass::ArcFits(double radius, double endOffCircle)
{
    if (ArcEndFits(radius, endOffCircle, SamePoint(ArcEnd, Current)))
        return true;
    FailAtLine(kErrDegenerateArc, "Err:Degenerate arc, line ");
    return false;
}

// R form: a radius well short of half the chord reaches no end point.
bool ParserPass::RadiusArcFits(double r)
{
    const double radius = std::fabs(r);
    return ArcFits(radius, PlaneDistance(ctx_.Aplane, Current, ArcEnd) / 2 - radius);
}

// An arc record the cycle would cut into countless chords at its chord tolerance.
bool ParserPass::ArcChordsFit(const Osy& start, const Osy& end)
{
    const int plane = ctx_.Aplane;
    const double sweep = ArcSweep(plane, ArcClockwise ? 2 : 3, ArcCentre, start, end);
    if (ArcChords(PlaneDistance(plane, start, ArcCentre), sweep, s_.ChordTolerance) <= kMaxArcChords)
        return true;
    FailAtLine(kErrArcTooFine, "Err:Arc of too many chords, line ");
    return false;
}

// Centre form: the start and the end lie on one circle around the centre.
bool ParserPass::CentreArcFits()
{
    const int plane = ctx_.Aplane;
    const double radius = PlaneDistance(plane, Current, ArcCentre);
    return ArcFits(radius, std::fabs(PlaneDistance(plane, ArcEnd, ArcCentre) - radius));
}

ParserPass::GResult ParserPass::Arc(WorkRecord& w, StepText& st)
{
    Modal = w.Line;
    ArcClockwise = w.Line.Code == 2;
    ArcCentre = Current;
    ArcEnd = Current;
    w.Line.XYZ = Current;
    w.Line.IJK = Current;
    for (int a = 0; a < 3; ++a) {
        if (ReadAxis(kAxisLetter[a], a, Axis(ArcEnd, a))) {
            Axis(w.Line.XYZ, a) = Axis(ArcEnd, a);
            st.Coordinates = true;
        }
    }
    if (!NumbersFit(ArcEnd))
        return GResult::Failed;
    const int plane = ctx_.Aplane;
    const PlaneAxes axes = AxesOf(plane);
    double r;
    if (ReadScaled('R', s_.Config.NasobitelSouradnic, r)) {
        if (!RadiusArcFits(r))
            return GResult::Failed;
        const double chord = PlaneDistance(plane, Current, ArcEnd);
        double theta = PlaneAngle(plane, Current, ArcEnd);
        const double q = chord / (2 * r);
        if (q > -1 && q < 1) {
            // The XZ plane's angles run from x toward z, which turns the sense of G2 around.
            const bool clockwise = ArcClockwise != (plane == 2);
            theta += clockwise ? -std::acos(q) : std::acos(q);
        }
        Axis(ArcCentre, axes.First) = static_cast<float>(Axis(Current, axes.First) + r * std::cos(theta));
        Axis(ArcCentre, axes.Second) = static_cast<float>(Axis(Current, axes.Second) + r * std::sin(theta));
        if (!NumbersFit(ArcCentre))
            return GResult::Failed;
    } else {
        // I, J, K name the centre on the plane's axes: X by I, Y by J (or K in YZ), Z by K.
        const char first = plane == 3 ? 'J' : 'I';
        const char second = plane == 1 ? 'J' : 'K';
        ReadCentre(first, axes.First, Axis(ArcCentre, axes.First));
        ReadCentre(second, axes.Second, Axis(ArcCentre, axes.Second));
        if (!NumbersFit(ArcCentre) || !CentreArcFits())
            return GResult::Failed;
    }
    if (SamePoint(ArcEnd, Current)) {
        // A full circle goes as two half circles, through the point opposite the start.
        RGcodeLine half;
        half.CType = kCtG;
        half.Code = ArcClockwise ? 2 : 3;
        half.IJK = ArcCentre;
        for (int a = 0; a < 3; ++a)
            Axis(half.XYZ, a) = static_cast<float>(2.0 * Axis(ArcCentre, a) - Axis(Current, a));
        if (!NumbersFit(half.XYZ) || !ArcChordsFit(Current, half.XYZ) || !ArcChordsFit(half.XYZ, Current))
            return GResult::Failed;
        AddRecord(half, {});
        half.XYZ = Current;
        AddRecord(half, {});
        return GResult::Done;
    }
    if (!ArcChordsFit(Current, ArcEnd))
        return GResult::Failed;
    w.Line.IJK = ArcCentre;
    Current = ArcEnd;
    LastEmitted = ArcEnd;
    return GResult::Continue;
}

}  // namespace mivora
