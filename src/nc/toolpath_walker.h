#pragma once
// The walk over the records that the counting and the filling of the display buffers
// share, so that the counting reserves exactly what the filling draws.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/geometry.h"
#include "nc/arc_sweep.h"
#include "nc/axes.h"
#include "nc/gcode_line.h"
#include "nc/toolpath.h"

namespace mivora {

// Sink receives every line: Line(kind, tool, a, b), and every switch of the tool:
// Tool(newTool, oldTool). A sink that only counts also has Lines(kind, tool, count, a, b):
// it gets the chords of an arc as their number, from a to b one after another, without
// their points being computed.
template <typename Sink>
class ToolpathWalker {
public:
    ToolpathWalker(const ToolpathSettings& settings, Sink& sink) : ToolpathWalker(settings, sink, {settings.RefBodGlob})
    {
    }
    ToolpathWalker(const ToolpathSettings& settings, Sink& sink, const ToolpathWalkState& state)
        : settings_(settings),
          sink_(sink),
          position_(state.Position),
          tool_(state.Tool),
          plane_(state.Plane),
          firstRapidDone_(state.FirstRapidDone)
    {
    }

    ToolpathWalkState State() const { return {position_, tool_, plane_, firstRapidDone_}; }

    void Step(const RGcodeLine& r)
    {
        if (r.CType == kCtTool) {
            if (r.Code != tool_)
                sink_.Tool(r.Code, tool_);
            tool_ = r.Code;
            return;
        }
        if (r.CType != kCtG)
            return;
        switch (r.Code) {
            case 17:
            case 18:
            case 19:
                plane_ = r.Code - 16;
                break;
            case 1: {
                const Osy end = WithGiven(position_, r.XYZ);
                Draw(kWorkFeed, position_, end);
                position_ = end;
                break;
            }
            case 2:
            case 3:
                Arc(r);
                break;
            case 0:
                Rapid(WithGiven(position_, r.XYZ));
                break;
            default:
                break;
        }
    }

private:
    static constexpr bool kCountsOnly = requires(Sink & s)
    {
        s.Lines(kWorkFeed, int32_t{1}, int64_t{1}, Osy{}, Osy{});
    };

    // Moves before the first tool belong to no layer the view draws.
    bool Drawn() const { return tool_ >= 1 && tool_ <= 64; }

    void Draw(FeedKind kind, const Osy& a, const Osy& b)
    {
        if (Drawn())
            sink_.Line(kind, tool_, a, b);
    }

    void Arc(const RGcodeLine& r)
    {
        const PlaneAxes axes = AxesOf(plane_);
        const Osy start = position_;
        const Osy end = WithGiven(start, r.XYZ);
        Osy centre = start;
        if (IsGiven(Axis(r.IJK, axes.First)))
            Axis(centre, axes.First) = Axis(r.IJK, axes.First);
        if (IsGiven(Axis(r.IJK, axes.Second)))
            Axis(centre, axes.Second) = Axis(r.IJK, axes.Second);
        const double radius = PlaneDistance(plane_, start, centre);
        const double sweep = ArcSweep(plane_, r.Code, centre, start, end);
        const int64_t chords = ChordCount(radius, sweep, settings_.ViewOsOut);
        if constexpr (kCountsOnly) {
            if (Drawn())
                sink_.Lines(kWorkFeed, tool_, chords, start, end);
        } else {
            Chords(axes, start, end, centre, radius, sweep, chords);
        }
        position_ = end;
    }

    void Chords(const PlaneAxes& axes, const Osy& start, const Osy& end, const Osy& centre, double radius, double sweep,
                int64_t chords)
    {
        const double startAngle = PlaneAngle(plane_, centre, start);
        const double normalStart = Axis(start, axes.Normal);
        const double normalRise = static_cast<double>(Axis(end, axes.Normal)) - normalStart;
        // Equal angle steps, turned by a rotation instead of a sine and cosine per point.
        const double step = sweep / static_cast<double>(chords);
        const double stepCos = std::cos(step);
        const double stepSin = std::sin(step);
        double cosine = std::cos(startAngle);
        double sine = std::sin(startAngle);
        Osy previous = start;
        for (int64_t k = 1; k < chords; ++k) {
            const double turned = cosine * stepCos - sine * stepSin;
            sine = sine * stepCos + cosine * stepSin;
            cosine = turned;
            Osy p;
            Axis(p, axes.First) = static_cast<float>(Axis(centre, axes.First) + radius * cosine);
            Axis(p, axes.Second) = static_cast<float>(Axis(centre, axes.Second) + radius * sine);
            Axis(p, axes.Normal) = static_cast<float>(normalStart + normalRise * static_cast<double>(k) / chords);
            Draw(kWorkFeed, previous, p);
            previous = p;
        }
        // The last chord ends exactly where the record ends.
        Draw(kWorkFeed, previous, end);
    }

    // As the machine moves: across at the start height then down when the end is lower,
    // otherwise up (or along Z) first and then across. The first rapid only gives the start.
    void Rapid(const Osy& end)
    {
        if (!firstRapidDone_) {
            firstRapidDone_ = true;
            position_ = end;
            return;
        }
        const Osy start = position_;
        const Osy corner = end.z < start.z ? Osy{end.x, end.y, start.z} : Osy{start.x, start.y, end.z};
        Leg(start, corner);
        Leg(corner, end);
        position_ = end;
    }

    void Leg(const Osy& a, const Osy& b)
    {
        if (!(a == b))
            Draw(kRapidFeed, a, b);
    }

    const ToolpathSettings& settings_;
    Sink& sink_;
    Osy position_;
    int32_t tool_ = 0;
    int plane_ = 1;
    bool firstRapidDone_ = false;
};

// Counts the vertices per tool and kind.
struct CountingSink {
    PointCounts Counts{};
    void Line(FeedKind kind, int32_t tool, const Osy&, const Osy&) { Counts[tool][kind] += 2; }
    void Lines(FeedKind kind, int32_t tool, int64_t count, const Osy&, const Osy&) { Counts[tool][kind] += 2 * count; }
    void Tool(int32_t, int32_t) {}
};

// Counts the vertices and chains per tool and kind, and keeps where each list's first line
// started: a walk from a piece's start counts that line as beginning a chain, which it may
// instead go on with once the lists before the piece are known.
struct ChainCountingSink {
    ListMarks Lists{};
    IndexedArray<std::array<Osy, 2>, 1, 64> FirstStart{};

    void Line(FeedKind kind, int32_t tool, const Osy& a, const Osy& b) { Lines(kind, tool, 1, a, b); }
    void Lines(FeedKind kind, int32_t tool, int64_t count, const Osy& a, const Osy& b)
    {
        ListMark& list = Lists[tool][kind];
        if (list.Vertices == 0)
            FirstStart[tool][kind] = a;
        if (!ContinuesChain(list, a))
            ++list.Chains;
        list.Vertices += 2 * count;
        list.LastEnd = b;
    }
    void Tool(int32_t, int32_t) {}
};

// The end of piece k of the marks of the display count: the next piece's first record, or
// the end of the walk.
inline size_t PieceEnd(const DisplayCounts& counts, size_t k)
{
    return k + 1 < counts.Marks.size() ? counts.Marks[k + 1].Index : counts.End;
}

// The records of piece k, walked from its mark's state into sink; ends early once stop is set.
template <typename Sink>
void WalkPiece(const TGcodeData& data, const ToolpathSettings& settings, const DisplayCounts& counts, size_t k,
               Sink& sink, const std::atomic<bool>& stop)
{
    const ToolpathMark& mark = counts.Marks[k];
    ToolpathWalker walker(settings, sink, mark.State);
    const size_t end = PieceEnd(counts, k);
    for (size_t i = mark.Index; i < end; ++i) {
        if (stop.load(std::memory_order_relaxed))
            return;
        walker.Step(data[i]);
    }
}

}  // namespace mivora
