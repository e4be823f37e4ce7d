#pragma once
// The toolpath display buffers: ready-made line lists for the 3D view, per tool and per
// kind of motion (feed or rapid). Rapids are drawn as the machine moves them (vertical
// and horizontal legs), arcs as chords within the view tolerance.
//
// Layout for the view: a tool's lines of one kind, in program order, are vertices two per
// line (a GL_LINES vertex array; the index buffer would be 0, 1, 2, ... and is therefore
// not kept). The segments cut that array into buffers of at most ViewSegmentLength
// vertices each, always at a line boundary.
//
// The vertices are held as chains: most lines start where the line before them in their
// list ended, so a chain stores each shared end once, and a program's display takes about
// half the memory; the view gets every buffer back two vertices per line (CopyVertices).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/indexed_array.h"
#include "core/machine_types.h"
#include "nc/dump_file.h"
#include "nc/gcode_line.h"
#include "nc/load_errors.h"
#include "nc/load_progress.h"

namespace mivora {

// What the display preparation takes from the machine model, copied when a load starts.
struct ToolpathSettings {
    Osy RefBodGlob;           // where the display's path starts
    double ViewOsOut = 0.01;  // largest sagitta of an arc's chord, mm
    int32_t ViewSegmentLength = 10000;
    IndexedArray<TColor, 1, 64> LayerColor;  // TabLayer[t].Color
    // Most display vertices this machine's memory can hold; a program needing more is refused.
    int64_t VertexBudget = INT64_MAX;
    // Threads of the parallel work of a load: splitting the lines, filling the display buffers,
    // formatting the dumps; 0: one per core.
    int32_t Threads = 0;
    // Records per piece of the display's counting and filling, which run side by side.
    size_t PieceRecords = 4096;

    static ToolpathSettings FromMachine();
};

enum FeedKind { kWorkFeed = 0, kRapidFeed = 1 };

// One buffer of the 3D view: PtsInSegment vertices from vertex First of its line list.
struct TSegment {
    int64_t First = 0;
    int32_t PtsInSegment = 0;
    int32_t Count = 0;  // vertices filled (WFCount / RFCount)
};

// The lines of one tool and kind (vpWorkFeed / vpRapidFeed).
struct TLineList {
    // The lines' points, x y z each, chain after chain: a chain of n lines has n + 1 points.
    std::vector<float> Points;
    std::vector<int64_t> ChainStarts;  // the first line of every chain, ascending
    std::vector<TSegment> Segment;     // WorkSegment / RapidSegment
    int64_t PtCnt = 0;                 // WorkPtCnt / RapidPtCnt: two vertices per line

    int32_t SegCnt() const { return static_cast<int32_t>(Segment.size()); }  // WorkSegCnt / RapidSegCnt
    int64_t LineCount() const { return PtCnt / 2; }
    // Vertices first .. first + count - 1 (whole lines: both even), x y z each, into out.
    void CopyVertices(int64_t first, int64_t count, float* out) const;
};

struct TToolSegments {
    std::array<TLineList, 2> Lines;  // [kWorkFeed], [kRapidFeed]
    uint32_t ToolMaterial = 0;       // ARGB colour of the tool's lines
};

struct TToolpath {
    IndexedArray<TToolSegments, 1, 64> ToolSegmentTable;
    // Tools in the order the program first switches to them; the view draws in this order.
    std::vector<uint8_t> ToolOrder;

    size_t ToolOrderCount() const { return ToolOrder.size(); }
    size_t MemoryBytes() const;
};

// Number of chords an arc of radius r and the given sweep is cut into, so that no chord
// strays more than tolerance from the arc.
int64_t ChordCount(double radius, double sweep, double tolerance);

// Display vertices per tool, [kWorkFeed] and [kRapidFeed] (WorkPtCnt, RapidPtCnt).
using PointCounts = IndexedArray<std::array<int64_t, 2>, 1, 64>;

// Where the walk over the records stands between two records.
struct ToolpathWalkState {
    Osy Position;
    int32_t Tool = 0;
    int Plane = 1;
    bool FirstRapidDone = false;
    friend bool operator==(const ToolpathWalkState&, const ToolpathWalkState&) = default;
};

// Where one line list stands between two records.
struct ListMark {
    int64_t Vertices = 0;  // two per line
    int64_t Chains = 0;
    Osy LastEnd;  // where its last line ended, once it has one
    friend bool operator==(const ListMark&, const ListMark&) = default;
};
using ListMarks = IndexedArray<std::array<ListMark, 2>, 1, 64>;

// The walk's state and the lists as they stand before record Index: the display buffers
// can be filled from there on without walking the records before it.
struct ToolpathMark {
    size_t Index = 0;
    ToolpathWalkState State;
    ListMarks Before{};
    friend bool operator==(const ToolpathMark&, const ToolpathMark&) = default;
};

// Whether a line starting at start goes on with the chain of a list standing at mark: it
// must start exactly where the list's last line ended (the same bits: -0 is not 0).
bool ContinuesChain(const ListMark& mark, const Osy& start);

// What counting the display's vertices found.
struct DisplayCounts {
    PointCounts Points{};
    PointCounts Chains{};
    std::vector<ToolpathMark> Marks;  // one per piece of records, the first at record 0
    size_t End = 0;                   // the records walked: up to the first M30
    // Tools in the order the program first switches to them, up to its first M30.
    std::vector<uint8_t> ToolOrder;
    friend bool operator==(const DisplayCounts&, const DisplayCounts&) = default;
};

// Counts the vertices the display of the program needs, up to its first M30, in pieces of
// records side by side. False (code 12) when the count passes the vertex budget, or when
// the load is cancelled.
bool CountDisplayVertices(const TGcodeData& data, const ToolpathSettings& settings, DisplayCounts& counts,
                          LoadFault& fault, TLoadProgress& progress);

// With the counts known: the tool-change checks (codes 4 and 5), then the segments are
// laid out and filled. False on a fault (then toolpath holds what was built) or when the
// load is cancelled. Writes DumpCalc.txt and DumpSegments.txt.
bool BuildToolpath(const TGcodeData& data, const ToolpathSettings& settings, const DisplayCounts& counts,
                   TToolpath& toolpath, LoadFault& fault, TLoadProgress& progress, const DumpTarget& dumps);
// Writes DumpView.txt, every vertex of the display with its place in its segment, for a
// program whose display was built from counts. Once stop is set, it ends soon and leaves
// the old file.
void WriteViewDump(const TGcodeData& data, const ToolpathSettings& settings, const DisplayCounts& counts,
                   const DumpTarget& dumps, const std::atomic<bool>& stop);
// The counting, the building and the view dump.
bool BuildToolpath(const TGcodeData& data, const ToolpathSettings& settings, TToolpath& toolpath, LoadFault& fault,
                   TLoadProgress& progress, const DumpTarget& dumps);

// Walks the records one at a time as the filling pass does and counts, per tool and kind,
// the vertices drawn so far: vertex k of a tool's line list belongs to the records walked
// once Drawn exceeds k. The view uses it to shade the part of a program already machined.
class ToolpathCursor {
public:
    explicit ToolpathCursor(const ToolpathSettings& settings);
    ~ToolpathCursor();
    ToolpathCursor(const ToolpathCursor&) = delete;
    ToolpathCursor& operator=(const ToolpathCursor&) = delete;

    // The next record; nothing counts after M30, as nothing is drawn there.
    void Step(const RGcodeLine& record);
    int64_t Drawn(int32_t tool, FeedKind kind) const;

private:
    struct Walk;
    std::unique_ptr<Walk> walk_;
};

}  // namespace mivora
