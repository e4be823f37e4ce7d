// Counting the display's vertices in pieces of records side by side. Every part of the
// walk's state at a record (each axis of the position, the tool, the plane, whether the
// first rapid is done) is set by the last record before it that gives it, so each piece
// is summed up on its own; a pass over the summaries gives every piece its start state,
// and the pieces are then counted side by side from there. Whether a list's first line in
// a piece goes on with the list's chain is settled last, in order over the pieces.
#include <algorithm>
#include <array>
#include <string>

#include "core/event_log.h"
#include "nc/parallel_pieces.h"
#include "nc/toolpath.h"
#include "nc/toolpath_walker.h"

namespace mivora {
namespace {

// What the records of a piece, up to its first M30, leave of the walk's state.
struct PieceSummary {
    size_t End = 0;            // the piece's first M30, or its end
    bool ProgramEnds = false;  // the piece holds an M30
    Osy Position{float(kNotGiven), float(kNotGiven), float(kNotGiven)};
    bool ToolGiven = false;
    int32_t Tool = 0;
    int Plane = 0;  // 0: not chosen in the piece
    bool Rapid = false;
    std::vector<uint8_t> NewTools;  // drawn tools in the order the piece first switches to them
};

PieceSummary Summarise(const TGcodeData& data, size_t first, size_t end)
{
    PieceSummary s;
    std::array<bool, 65> seen{};
    size_t i = first;
    for (; i < end; ++i) {
        const RGcodeLine& r = data[i];
        if (r.CType == kCtTool) {
            s.ToolGiven = true;
            s.Tool = r.Code;
            if (r.Code >= 1 && r.Code <= 64 && !seen[r.Code]) {
                seen[r.Code] = true;
                s.NewTools.push_back(static_cast<uint8_t>(r.Code));
            }
        } else if (r.CType == kCtG && r.Code >= 0 && r.Code <= 3) {
            s.Position = WithGiven(s.Position, r.XYZ);
            s.Rapid = s.Rapid || r.Code == 0;
        } else if (r.CType == kCtG && r.Code >= 17 && r.Code <= 19) {
            s.Plane = r.Code - 16;
        } else if (r.Is(kCtM, 30)) {
            s.ProgramEnds = true;
            break;
        }
    }
    s.End = i;
    return s;
}

ToolpathWalkState After(ToolpathWalkState state, const PieceSummary& s)
{
    state.Position = WithGiven(state.Position, s.Position);
    if (s.ToolGiven)
        state.Tool = s.Tool;
    if (s.Plane != 0)
        state.Plane = s.Plane;
    state.FirstRapidDone = state.FirstRapidDone || s.Rapid;
    return state;
}

void AddTools(std::vector<uint8_t>& order, std::array<bool, 65>& seen, const std::vector<uint8_t>& tools)
{
    for (const uint8_t t : tools) {
        if (!seen[t])
            order.push_back(t);
        seen[t] = true;
    }
}

// The marks (start states) of the pieces up to the program's end, and the tool order.
void PlacePieces(const std::vector<PieceSummary>& summaries, size_t pieceRecords, const ToolpathWalkState& start,
                 DisplayCounts& counts)
{
    ToolpathWalkState state = start;
    std::array<bool, 65> seen{};
    for (size_t k = 0; k < summaries.size(); ++k) {
        const PieceSummary& s = summaries[k];
        if (s.End > k * pieceRecords)
            counts.Marks.push_back({k * pieceRecords, state, {}});
        AddTools(counts.ToolOrder, seen, s.NewTools);
        counts.End = s.End;
        if (s.ProgramEnds)
            return;
        state = After(state, s);
    }
}

// Each mark gets the lists as the pieces before it leave them; the program gets them all.
// A list's first line in a piece goes on with the list's chain when it starts where the
// list ended before the piece.
int64_t SumUp(const std::vector<ChainCountingSink>& pieces, DisplayCounts& counts)
{
    ListMarks lists{};
    int64_t total = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        counts.Marks[k].Before = lists;
        for (int t = 1; t <= 64; ++t) {
            for (const FeedKind kind : {kWorkFeed, kRapidFeed}) {
                const ListMark& piece = pieces[k].Lists[t][kind];
                if (piece.Vertices == 0)
                    continue;
                ListMark& list = lists[t][kind];
                list.Chains += piece.Chains - (ContinuesChain(list, pieces[k].FirstStart[t][kind]) ? 1 : 0);
                list.Vertices += piece.Vertices;
                list.LastEnd = piece.LastEnd;
                total += piece.Vertices;
            }
        }
    }
    for (int t = 1; t <= 64; ++t) {
        for (const FeedKind kind : {kWorkFeed, kRapidFeed}) {
            counts.Points[t][kind] = lists[t][kind].Vertices;
            counts.Chains[t][kind] = lists[t][kind].Chains;
        }
    }
    return total;
}

}  // namespace

bool CountDisplayVertices(const TGcodeData& data, const ToolpathSettings& settings, DisplayCounts& counts,
                          LoadFault& fault, TLoadProgress& progress)
{
    counts = {};
    const int32_t threads = LoadThreads(settings.Threads);
    const size_t pieceRecords = std::max<size_t>(settings.PieceRecords, 1);
    std::vector<PieceSummary> summaries((data.size() + pieceRecords - 1) / pieceRecords);
    RunParallel(threads, summaries.size(), [&](size_t k) {
        if (!progress.Cancelled())
            summaries[k] = Summarise(data, k * pieceRecords, std::min(data.size(), (k + 1) * pieceRecords));
    });
    if (progress.Cancelled())
        return false;
    PlacePieces(summaries, pieceRecords, {settings.RefBodGlob}, counts);

    std::vector<ChainCountingSink> pieces(counts.Marks.size());
    RunParallel(threads, pieces.size(), [&](size_t k) {
        WalkPiece(data, settings, counts, k, pieces[k], progress.LoadCancel);
    });
    if (progress.Cancelled())
        return false;
    if (SumUp(pieces, counts) > settings.VertexBudget) {
        TLog::Sys("Err:Toolpath display too large, vertices over " + std::to_string(settings.VertexBudget));
        fault.Set(kErrOutOfMemory, 0);
        return false;
    }
    return true;
}

}  // namespace mivora
