#include "nc/toolpath.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/conversions.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "nc/parallel_pieces.h"
#include "nc/toolpath_walker.h"

namespace mivora {
namespace {

// An arc of absurd radius (or a tolerance of 0) would ask for millions of chords.
constexpr double kMaxChords = 10000;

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
    // Once a tool and the first rapid have been seen, no later record can break a rule.
    bool Settled() const { return toolSeen_ && firstRapidSeen_; }

private:
    int32_t tool_ = 0;
    bool toolSeen_ = false;
    bool firstRapidSeen_ = false;
};

// The tool-change rules (codes 4 and 5) over the records, after an M30 too.
bool CheckToolChanges(const TGcodeData& data, LoadFault& fault, TLoadProgress& progress)
{
    ToolChangeChecks checks;
    for (const RGcodeLine& r : data) {
        if (checks.Settled())
            break;
        if (progress.Cancelled() || !checks.Check(r, fault))
            return false;
    }
    return !progress.Cancelled();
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

// The lines of DumpView.txt of one tool and kind, vertex after vertex:
// "T=1 WorkSegId=0 WF Id=17 WF=   1.000,   2.000,  -0.500". Their text up to the vertex's
// number within its segment changes only with the segment, so it is kept, and the number
// counts up; millions of these lines are written at every load.
class ViewDumpLines {
public:
    void Write(DumpText& text, int32_t tool, FeedKind kind, int64_t index, int64_t segmentLength, const Osy& p)
    {
        if (index != index_)
            Seek(tool, kind, index, segmentLength);
        char line[sizeof head_ + 24 + kCoord3Room * 3 + 8];
        char* end = std::copy_n(head_, headLength_, line);
        end = std::to_chars(end, end + 24, id_).ptr;
        end = std::copy_n(kind == kWorkFeed ? " WF=" : " RF=", 4, end);
        const size_t start = static_cast<size_t>(end - line);
        bool fast = true;
        const std::array<float, 3> values = {p.x, p.y, p.z};
        for (size_t axis = 0; axis < values.size(); ++axis) {
            const size_t length = coords_[axis].Write(end, values[axis]);
            fast = fast && length > 0;
            end += length;
            *end++ = ',';
        }
        end[-1] = '\n';
        if (fast) {
            text.Text().append(line, end);
        } else {
            // A coordinate only the general writer takes.
            text << std::string_view(line, start);
            text.Coord(p.x) << ",";
            text.Coord(p.y) << ",";
            text.Coord(p.z) << "\n";
        }
        ++index_;
        if (++id_ == segmentLength)
            Seek(tool, kind, index_, segmentLength);
    }

private:
    void Seek(int32_t tool, FeedKind kind, int64_t index, int64_t segmentLength)
    {
        index_ = index;
        id_ = index % segmentLength;
        char* end = std::copy_n("T=", 2, head_);
        end = std::to_chars(end, end + 24, tool).ptr;
        const std::string_view segment = kind == kWorkFeed ? " WorkSegId=" : " RapidSegId=";
        end = std::copy(segment.begin(), segment.end(), end);
        end = std::to_chars(end, end + 24, index / segmentLength).ptr;
        end = std::copy_n(kind == kWorkFeed ? " WF Id=" : " RF Id=", 7, end);
        headLength_ = static_cast<size_t>(end - head_);
    }

    int64_t index_ = -1;  // the vertex the next line is for
    int64_t id_ = 0;      // its number within its segment
    char head_[72];
    size_t headLength_ = 0;
    std::array<Coord3Writer, 3> coords_{};  // x, y, z: a line mostly starts where the last one ended
};

// Writes every line into its list: a line that goes on with its list's chain adds its end
// point, any other begins a chain with both of its points. The walk starts with the lists
// as the records before it leave them, so pieces of the program can be filled independently.
class FillingSink {
public:
    FillingSink(TToolpath& toolpath, const ListMarks& before) : toolpath_(toolpath), lists_(before) {}

    void Tool(int32_t, int32_t) {}

    void Line(FeedKind kind, int32_t tool, const Osy& a, const Osy& b)
    {
        TLineList& list = toolpath_.ToolSegmentTable[tool].Lines[kind];
        ListMark& at = lists_[tool][kind];
        const int64_t line = at.Vertices / 2;
        const bool continues = ContinuesChain(at, a);
        const int64_t chains = at.Chains + (continues ? 0 : 1);
        if (line >= list.LineCount() || chains > static_cast<int64_t>(list.ChainStarts.size()))
            return;  // cannot happen: both walks step alike
        if (!continues) {
            list.ChainStarts[static_cast<size_t>(at.Chains)] = line;
            Point(list, line + chains - 1, a);
        }
        Point(list, line + chains, b);
        at = {at.Vertices + 2, chains, b};
    }

private:
    static void Point(TLineList& list, int64_t index, const Osy& p)
    {
        float* slot = list.Points.data() + index * 3;
        slot[0] = p.x;
        slot[1] = p.y;
        slot[2] = p.z;
    }

    TToolpath& toolpath_;
    ListMarks lists_;
};

// Writes both vertices of every line to DumpView.txt, numbered as the display's lists
// number them, and a line at every tool change. Like the filling, it starts with the lists
// as the records before it leave them.
class ViewDumpSink {
public:
    ViewDumpSink(const ListMarks& before, int64_t segmentLength, DumpText& text)
        : segmentLength_(segmentLength), text_(text)
    {
        for (int t = 1; t <= 64; ++t)
            for (const FeedKind kind : {kWorkFeed, kRapidFeed})
                vertices_[t][kind] = before[t][kind].Vertices;
    }

    void Tool(int32_t tool, int32_t old) { text_ << "NewTool=" << tool << " OldTool=" << old << "\n"; }

    void Line(FeedKind kind, int32_t tool, const Osy& a, const Osy& b)
    {
        int64_t& vertex = vertices_[tool][kind];
        ViewDumpLines& lines = lines_[tool][kind];
        lines.Write(text_, tool, kind, vertex, segmentLength_, a);
        lines.Write(text_, tool, kind, vertex + 1, segmentLength_, b);
        vertex += 2;
    }

private:
    int64_t segmentLength_;
    DumpText& text_;
    PointCounts vertices_{};
    IndexedArray<std::array<ViewDumpLines, 2>, 1, 64> lines_;
};

// The pieces between the marks of the counting walk are filled side by side.
bool FillVertices(const TGcodeData& data, const ToolpathSettings& settings, const DisplayCounts& counts,
                  TToolpath& toolpath, TLoadProgress& progress)
{
    toolpath.ToolOrder = counts.ToolOrder;
    if (counts.Marks.empty())
        return true;
    const int32_t threads = LoadThreads(settings.Threads);
    struct Room {
        TLineList* List;
        int64_t Chains;
    };
    std::vector<Room> rooms;
    for (int t = 1; t <= 64; ++t)
        for (const FeedKind kind : {kWorkFeed, kRapidFeed})
            if (TLineList& list = toolpath.ToolSegmentTable[t].Lines[kind]; list.PtCnt > 0)
                rooms.push_back({&list, counts.Chains[t][kind]});
    RunParallel(threads, rooms.size(), [&](size_t k) {
        TLineList& list = *rooms[k].List;
        list.Points.resize(static_cast<size_t>(list.LineCount() + rooms[k].Chains) * 3);
        list.ChainStarts.resize(static_cast<size_t>(rooms[k].Chains));
    });

    const double step = std::max(static_cast<double>(data.size()) / 100.0, 0.01);
    std::atomic<size_t> walked{0};
    RunParallel(threads, counts.Marks.size(), [&](size_t k) {
        FillingSink sink(toolpath, counts.Marks[k].Before);
        WalkPiece(data, settings, counts, k, sink, progress.LoadCancel);
        const size_t records = PieceEnd(counts, k) - counts.Marks[k].Index;
        SetProgress(progress.LoadPrgView, static_cast<double>(walked.fetch_add(records) + records), step);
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
            bytes += list.Points.capacity() * sizeof(float) + list.ChainStarts.capacity() * sizeof(int64_t) +
                     list.Segment.capacity() * sizeof(TSegment);
    return bytes;
}

bool ContinuesChain(const ListMark& mark, const Osy& start)
{
    return mark.Vertices > 0 && std::memcmp(&mark.LastEnd, &start, sizeof start) == 0;
}

void TLineList::CopyVertices(int64_t first, int64_t count, float* out) const
{
    int64_t line = first / 2;
    const int64_t end = (first + count) / 2;
    // Line j of chain c (from 0) starts at point j + c.
    auto chain =
        static_cast<size_t>(std::upper_bound(ChainStarts.begin(), ChainStarts.end(), line) - ChainStarts.begin() - 1);
    while (line < end) {
        const int64_t chainEnd = chain + 1 < ChainStarts.size() ? ChainStarts[chain + 1] : LineCount();
        const int64_t stop = std::min(chainEnd, end);
        const float* p = Points.data() + (line + static_cast<int64_t>(chain)) * 3;
        for (; line < stop; ++line, p += 3, out += 6)
            std::copy_n(p, 6, out);
        ++chain;
    }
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

bool BuildToolpath(const TGcodeData& data, const ToolpathSettings& settings, const DisplayCounts& counts,
                   TToolpath& toolpath, LoadFault& fault, TLoadProgress& progress, const DumpTarget& dumps)
{
    if (!CheckToolChanges(data, fault, progress))
        return false;
    WriteDumpCalc(dumps, counts.Points);
    LayOutSegments(dumps, settings, counts.Points, toolpath);
    return FillVertices(data, settings, counts, toolpath, progress);
}

bool BuildToolpath(const TGcodeData& data, const ToolpathSettings& settings, TToolpath& toolpath, LoadFault& fault,
                   TLoadProgress& progress, const DumpTarget& dumps)
{
    DisplayCounts counts;
    if (!CountDisplayVertices(data, settings, counts, fault, progress) ||
        !BuildToolpath(data, settings, counts, toolpath, fault, progress, dumps))
        return false;
    const std::atomic<bool> never{false};
    WriteViewDump(data, settings, counts, dumps, never);
    return true;
}

// The pieces formatted side by side and written in program order.
void WriteViewDump(const TGcodeData& data, const ToolpathSettings& settings, const DisplayCounts& counts,
                   const DumpTarget& dumps, const std::atomic<bool>& stop)
{
    DumpFile dump(dumps, "DumpView.txt");
    const int64_t segmentLength = UsableSegmentLength(settings.ViewSegmentLength);
    try {
        WriteInPieces(dump, counts.Marks.size(), LoadThreads(settings.Threads), [&](size_t k, DumpText* text) {
            if (!text)
                return;
            ViewDumpSink sink(counts.Marks[k].Before, segmentLength, *text);
            WalkPiece(data, settings, counts, k, sink, stop);
        });
    } catch (const std::bad_alloc&) {
        dump.Discard();
        TLog::Sys("Err:Dump file not written (out of memory)");
        return;
    }
    if (stop.load())
        dump.Discard();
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
