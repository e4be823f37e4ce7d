#include "nc/toolpath.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <thread>

#include "core/conversions.h"
#include "core/event_log.h"
#include "core/geometry.h"
#include "core/machine_state.h"
#include "nc/arc_sweep.h"
#include "nc/axes.h"
#include "nc/parallel_pieces.h"

namespace mivora {
namespace {

// An arc of absurd radius (or a tolerance of 0) would ask for millions of chords.
constexpr double kMaxChords = 10000;
// Records between two marks of the counting walk: the pieces the display is filled in.
constexpr size_t kMarkEvery = 4096;

// The walk over the records that both passes share, so that the counting pass reserves
// exactly what the filling pass draws. Sink receives every line: Line(kind, tool, a, b),
// and every switch of the tool: Tool(newTool, oldTool).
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
    // Moves before the first tool belong to no layer the view draws.
    void Draw(FeedKind kind, const Osy& a, const Osy& b)
    {
        if (tool_ >= 1 && tool_ <= 64)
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
        position_ = end;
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

struct CountingSink {
    PointCounts Counts;
    int64_t Total = 0;
    void Line(FeedKind kind, int32_t tool, const Osy&, const Osy&)
    {
        Counts[tool][kind] += 2;
        Total += 2;
    }
    void Tool(int32_t, int32_t) {}
};

// The two tool-change rules: no motion after the first rapid until a tool is chosen, and
// a first rapid that gives every coordinate.
class ToolChangeChecks {
public:
    bool Check(const RGcodeLine& r, LoadFault& fault)
    {
        if (r.CType == kCtTool) {
            tool_ = r.Code;
            toolSeen_ = true;
            return true;
        }
        if (r.CType != kCtG || r.Code < 0 || r.Code > 3)
            return true;
        if (firstRapidSeen_ && !toolSeen_) {
            TLog::Sys("Err:Motion before Toolchange");
            fault.Set(kErrMotionBeforeTool, 0);
            return false;
        }
        if (r.Code == 0 && !firstRapidSeen_) {
            firstRapidSeen_ = true;
            if (!AllGiven(r.XYZ)) {
                TLog::Sys("Err:Uncomplete first rapid after Toolchange");
                fault.Set(kErrIncompleteFirstRapid, tool_);
                return false;
            }
        }
        return true;
    }

private:
    int32_t tool_ = 0;
    bool toolSeen_ = false;
    bool firstRapidSeen_ = false;
};

// The tool-change rules (codes 4 and 5) over every record, after an M30 too.
bool CheckToolChanges(const TGcodeData& data, LoadFault& fault, TLoadProgress& progress)
{
    ToolChangeChecks checks;
    for (const RGcodeLine& r : data) {
        if (progress.Cancelled() || !checks.Check(r, fault))
            return false;
    }
    return true;
}

void WriteDumpCalc(const DumpTarget& dumps, const PointCounts& counts)
{
    DumpFile dump(dumps, "DumpCalc.txt");
    for (int t = 1; t <= 64; ++t)
        dump << "T" << t << " WorkPtCnt=" << counts[t][kWorkFeed] << " RapidPtCnt=" << counts[t][kRapidFeed] << "\n";
}

// A line never straddles two buffers: the usable length is even and at least one line.
int64_t UsableSegmentLength(int32_t viewSegmentLength)
{
    return std::max<int64_t>(2, viewSegmentLength - viewSegmentLength % 2);
}

void LayOut(TLineList& list, int64_t points, int64_t segmentLength)
{
    list.PtCnt = points;
    for (int64_t first = 0; first < points; first += segmentLength)
        list.Segment.push_back({first, static_cast<int32_t>(std::min(segmentLength, points - first)), 0});
}

void LayOutSegments(const DumpTarget& dumps, const ToolpathSettings& settings, const PointCounts& counts,
                    TToolpath& toolpath)
{
    const int64_t length = UsableSegmentLength(settings.ViewSegmentLength);
    DumpFile dump(dumps, "DumpSegments.txt");
    for (int t = 1; t <= 64; ++t) {
        TToolSegments& tool = toolpath.ToolSegmentTable[t];
        tool.ToolMaterial = ColorToAlpha(settings.LayerColor[t]);
        for (const FeedKind kind : {kWorkFeed, kRapidFeed}) {
            TLineList& list = tool.Lines[kind];
            LayOut(list, counts[t][kind], length);
            for (size_t k = 0; k < list.Segment.size(); ++k)
                dump << "T=" << t << (kind == kWorkFeed ? " WorkSegment-" : " RapidSegment-") << static_cast<int64_t>(k)
                     << "=" << list.Segment[k].PtsInSegment << "\n";
        }
    }
}

// Writes every vertex into its slot of its tool's list: the walk starts with the counts of
// the records before it, so pieces of the program can be filled independently.
class FillingSink {
public:
    FillingSink(TToolpath& toolpath, const PointCounts& before, int64_t segmentLength, DumpText* dump)
        : toolpath_(toolpath), next_(before), segmentLength_(segmentLength), dump_(dump)
    {
    }

    void Tool(int32_t tool, int32_t old)
    {
        if (dump_)
            *dump_ << "NewTool=" << tool << " OldTool=" << old << "\n";
    }

    void Line(FeedKind kind, int32_t tool, const Osy& a, const Osy& b)
    {
        TLineList& list = toolpath_.ToolSegmentTable[tool].Lines[kind];
        int64_t& next = next_[tool][kind];
        Vertex(list, kind, tool, next++, a);
        Vertex(list, kind, tool, next++, b);
    }

private:
    void Vertex(TLineList& list, FeedKind kind, int32_t tool, int64_t index, const Osy& p)
    {
        if (index >= list.PtCnt)
            return;  // cannot happen: both walks step alike
        float* slot = list.Vertices.data() + index * 3;
        slot[0] = p.x;
        slot[1] = p.y;
        slot[2] = p.z;
        if (dump_) {
            DumpLine line(*dump_);
            line << "T=" << tool;
            if (kind == kWorkFeed)
                line << " WorkSegId=" << index / segmentLength_ << " WF Id=" << index % segmentLength_ << " WF=";
            else
                line << " RapidSegId=" << index / segmentLength_ << " RF Id=" << index % segmentLength_ << " RF=";
            line.Coord(p.x) << ",";
            line.Coord(p.y) << ",";
            line.Coord(p.z) << "\n";
        }
    }

    TToolpath& toolpath_;
    PointCounts next_;  // next vertex per tool and kind
    int64_t segmentLength_;
    DumpText* dump_;
};

// Tools in the order the program first switches to them, up to its first M30.
void FindToolOrder(const TGcodeData& data, size_t end, TToolpath& toolpath)
{
    std::array<bool, 65> seen{};
    for (size_t i = 0; i < end; ++i) {
        const RGcodeLine& r = data[i];
        if (r.CType == kCtTool && r.Code >= 1 && r.Code <= 64 && !seen[r.Code]) {
            seen[r.Code] = true;
            toolpath.ToolOrder.push_back(static_cast<uint8_t>(r.Code));
        }
    }
}

// The pieces between the marks of the counting walk are filled side by side; DumpView.txt
// gets their lines in program order.
bool FillVertices(const TGcodeData& data, const ToolpathSettings& settings, const DisplayCounts& counts,
                  TToolpath& toolpath, TLoadProgress& progress, const DumpTarget& dumps)
{
    FindToolOrder(data, counts.End, toolpath);
    if (counts.Marks.empty())
        return true;
    const int32_t threads = LoadThreads(settings.Threads);
    std::vector<TLineList*> lists;
    for (TToolSegments& tool : toolpath.ToolSegmentTable)
        for (TLineList& list : tool.Lines)
            if (list.PtCnt > 0)
                lists.push_back(&list);
    RunParallel(threads, lists.size(), [&](size_t k) { lists[k]->Vertices.resize(lists[k]->PtCnt * 3); });

    DumpFile dump(dumps, "DumpView.txt");
    const int64_t segmentLength = UsableSegmentLength(settings.ViewSegmentLength);
    const size_t pieces = counts.Marks.size();
    const double step = std::max(static_cast<double>(data.size()) / 100.0, 0.01);
    std::atomic<size_t> walked{0};
    WriteInPieces(dump, pieces, threads, [&](size_t k, DumpText* text) {
        const ToolpathMark& mark = counts.Marks[k];
        const size_t end = k + 1 < pieces ? counts.Marks[k + 1].Index : counts.End;
        FillingSink sink(toolpath, mark.Before, segmentLength, text);
        ToolpathWalker walker(settings, sink, mark.State);
        for (size_t i = mark.Index; i < end; ++i) {
            if (progress.Cancelled())
                return;
            if ((i - mark.Index) % 4096 == 4095)
                SetProgress(progress.LoadPrgView, static_cast<double>(walked.fetch_add(4096) + 4096), step);
            walker.Step(data[i]);
        }
    });
    if (progress.Cancelled())
        return false;
    for (TToolSegments& tool : toolpath.ToolSegmentTable)
        for (TLineList& list : tool.Lines)
            for (TSegment& segment : list.Segment)
                segment.Count = segment.PtsInSegment;
    return true;
}

// A quarter of the machine's memory, or of the memory this process may take when that is
// less, leaves room for the program's records, the view's copies and everything else.
int64_t DisplayVertexBudget()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    uint64_t memory = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)
                                                : std::numeric_limits<uint64_t>::max();
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            memory = std::min<uint64_t>(memory, limit.rlim_cur);
    }
    constexpr uint64_t kVertexBytes = 3 * sizeof(float);
    return static_cast<int64_t>(std::min<uint64_t>(memory / 4 / kVertexBytes, INT64_MAX));
}

}  // namespace

ToolpathSettings ToolpathSettings::FromMachine()
{
    ToolpathSettings s;
    s.VertexBudget = DisplayVertexBudget();
    s.RefBodGlob = RGlob.RefBodGlob;
    s.ViewOsOut = RGlob.ViewOsOut;
    s.ViewSegmentLength = RGlob.ViewSegmentLength;
    for (int t = 1; t <= 64; ++t)
        s.LayerColor[t] = RGlob.TabLayer[t].Color;
    return s;
}

size_t TToolpath::MemoryBytes() const
{
    size_t bytes = ToolOrder.capacity();
    for (const TToolSegments& tool : ToolSegmentTable)
        for (const TLineList& list : tool.Lines)
            bytes += list.Vertices.capacity() * sizeof(float) + list.Segment.capacity() * sizeof(TSegment);
    return bytes;
}

int64_t ChordCount(double radius, double sweep, double tolerance)
{
    if (!(radius > tolerance))
        return 1;
    const double h = (radius - tolerance) / radius;
    const double halfAngle = std::atan(std::sqrt(1 - h * h) / h);
    const double count = std::nearbyint(std::fabs(sweep) / (2 * halfAngle) + 1);
    if (std::isnan(count))
        return 1;
    return static_cast<int64_t>(std::clamp(count, 1.0, kMaxChords));
}

bool CountDisplayVertices(const TGcodeData& data, const ToolpathSettings& settings, DisplayCounts& counts,
                          LoadFault& fault, TLoadProgress& progress)
{
    CountingSink sink;
    ToolpathWalker walker(settings, sink);
    counts.Marks.clear();
    size_t i = 0;
    for (; i < data.size(); ++i) {
        const RGcodeLine& r = data[i];
        if (progress.Cancelled())
            return false;
        if (r.Is(kCtM, 30))
            break;
        if (i % kMarkEvery == 0)
            counts.Marks.push_back({i, walker.State(), sink.Counts});
        walker.Step(r);
        if (sink.Total > settings.VertexBudget) {
            TLog::Sys("Err:Toolpath display too large, vertices over " + std::to_string(settings.VertexBudget));
            fault.Set(kErrOutOfMemory, 0);
            return false;
        }
    }
    counts.Points = sink.Counts;
    counts.End = i;
    return true;
}

bool BuildToolpath(const TGcodeData& data, const ToolpathSettings& settings, const DisplayCounts& counts,
                   TToolpath& toolpath, LoadFault& fault, TLoadProgress& progress, const DumpTarget& dumps)
{
    if (!CheckToolChanges(data, fault, progress))
        return false;
    WriteDumpCalc(dumps, counts.Points);
    LayOutSegments(dumps, settings, counts.Points, toolpath);
    return FillVertices(data, settings, counts, toolpath, progress, dumps);
}

bool BuildToolpath(const TGcodeData& data, const ToolpathSettings& settings, TToolpath& toolpath, LoadFault& fault,
                   TLoadProgress& progress, const DumpTarget& dumps)
{
    DisplayCounts counts;
    return CountDisplayVertices(data, settings, counts, fault, progress) &&
           BuildToolpath(data, settings, counts, toolpath, fault, progress, dumps);
}

struct ToolpathCursor::Walk {
    explicit Walk(const ToolpathSettings& s) : settings(s), walker(settings, sink) {}
    ToolpathSettings settings;
    CountingSink sink;
    ToolpathWalker<CountingSink> walker;
    bool ended = false;
};

ToolpathCursor::ToolpathCursor(const ToolpathSettings& settings) : walk_(std::make_unique<Walk>(settings)) {}

ToolpathCursor::~ToolpathCursor() = default;

void ToolpathCursor::Step(const RGcodeLine& record)
{
    walk_->ended = walk_->ended || record.Is(kCtM, 30);
    if (!walk_->ended)
        walk_->walker.Step(record);
}

int64_t ToolpathCursor::Drawn(int32_t tool, FeedKind kind) const
{
    if (tool < 1 || tool > 64)
        return 0;
    return walk_->sink.Counts[tool][kind];
}

}  // namespace mivora
