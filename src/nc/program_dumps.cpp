#include "nc/program_dumps.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/event_log.h"
#include "core/thread_priority.h"
#include "nc/coord_text.h"
#include "nc/parallel_pieces.h"

namespace mivora {
namespace {

constexpr size_t kPiece = RecordBuffer::kPiece;  // records formatted by one task

void AppendNCLine(std::string& text, const RGcodeLine& r, std::string_view comment, size_t index)
{
    AppendGcodeLineText(text, r, comment, static_cast<int64_t>(index + 1));
    text += '\n';
}

template <size_t N>
char* Put(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

// The GCL fields after the record's number, kind and code.
struct GCLValue {
    char Name[4];
    double Value;
};
std::array<GCLValue, 7> GCLValues(const RGcodeLine& r)
{
    return {{{" X=", r.XYZ.x},
             {" Y=", r.XYZ.y},
             {" Z=", r.XYZ.z},
             {" I=", r.IJK.x},
             {" J=", r.IJK.y},
             {" K=", r.IJK.z},
             {" F=", r.F}}};
}

// The GCL line of a record up to its comment, written at out; nullptr when a value is
// beyond WriteCoord3's range.
char* WriteGCLFields(char* out, const RGcodeLine& r, size_t index)
{
    out = WriteInt(Put(out, "N"), static_cast<int64_t>(index));
    out = WriteInt(Put(out, " CType="), r.CType);
    out = WriteInt(Put(out, " Code="), r.Code);
    // Each field often keeps its value from one record to the next (not given, or the same feed).
    thread_local std::array<Coord3Writer, 7> writers;
    const std::array<GCLValue, 7> values = GCLValues(r);
    for (size_t k = 0; k < values.size(); ++k) {
        const GCLValue& v = values[k];
        std::memcpy(out, v.Name, 3);
        const size_t length = writers[k].Write(out + 3, v.Value);
        if (length == 0)
            return nullptr;
        out += 3 + length;
    }
    return Put(out, " Coment=");
}

void AppendGCLLine(std::string& text, const RGcodeLine& r, std::string_view comment, size_t index)
{
    char line[3 * kIntRoom + 24 + 7 * (3 + kCoord3Room)];
    if (const char* end = WriteGCLFields(line, r, index)) {
        text.append(line, static_cast<size_t>(end - line));
    } else {
        // A value only the general writer takes.
        DumpText slow;
        slow << "N" << static_cast<int64_t>(index) << " CType=" << r.CType << " Code=" << r.Code;
        for (const GCLValue& v : GCLValues(r))
            (slow << std::string_view(v.Name, 3)).Coord(v.Value);
        text += slow.Text();
        text += " Coment=";
    }
    text += comment;
    text += '\n';
}

// The lines of a piece copied from a shared record buffer.
void FormatPiece(RecordDump::Format format, const std::vector<RGcodeLine>& records,
                 const RecordBuffer::PieceComments& comments, size_t first, std::string& text)
{
    size_t n = 0;  // the next comment
    for (size_t j = 0; j < records.size(); ++j) {
        std::string_view comment;
        if (records[j].Comment != 0) {
            const uint32_t begin = n == 0 ? 0 : comments.Ends[n - 1];
            comment = std::string_view(comments.Text).substr(begin, comments.Ends[n] - begin);
            ++n;
        }
        format(text, records[j], comment, first + j);
    }
}

}  // namespace

RecordDump::RecordDump(const DumpTarget& target, const char* name, std::string_view heading, Format format)
    : format_(format)
{
    file_.emplace(target, name);
    *file_ << heading;
}

RecordDump RecordDump::NC(const DumpTarget& target)
{
    // The per-tool point counts are still empty here: the display is prepared later.
    return RecordDump(target, "DumpNC.txt", "WorkPtCnt=\nRapidPtCnt=\n", AppendNCLine);
}

RecordDump RecordDump::GCL(const DumpTarget& target)
{
    return RecordDump(target, "DumpGCL.txt", "", AppendGCLLine);
}

void RecordDump::StartReading(RecordBuffer& records, int32_t readers)
{
    if (!file_ || !file_->On())
        return;
    const auto step = static_cast<size_t>(std::max(readers, 1));
    for (size_t first = 0; first < step; ++first)
        readers_.emplace_back([this, &records, first, step] { ReadPieces(records, first, step); });
}

void RecordDump::ReadPieces(RecordBuffer& records, size_t first, size_t step)
{
    // The interpreting thread of the pass is the floor of a load's time: where cores are
    // short, a reader of its pieces gives way to it (and the rest is written after the pass).
    LowerThisThreadPriority(10);
    try {
        std::vector<RGcodeLine> piece;
        const RecordBuffer::PieceComments* comments = nullptr;
        std::string text;
        for (size_t k = first; records.ReadPiece(k, piece, comments); k += step) {
            text.clear();
            FormatPiece(format_, piece, *comments, k * kPiece, text);
            std::unique_lock lock(turnMutex_);
            turnChanged_.wait(lock, [&] { return written_ == k * kPiece || readerStopped_; });
            if (readerStopped_ || !file_->On())
                break;
            *file_ << text;
            written_ += piece.size();
            turnChanged_.notify_all();
        }
    } catch (const std::bad_alloc&) {
        // The rest is written from the program's data once the pass is over.
    }
    const std::lock_guard lock(turnMutex_);
    readerStopped_ = true;
    turnChanged_.notify_all();
}

void RecordDump::StopReading()
{
    readers_.clear();
}

void RecordDump::Finish(const TGcodeData& data, int32_t threads, const std::atomic<bool>* drop)
{
    StopReading();
    if (!file_)
        return;
    const auto dropped = [drop] { return drop && drop->load(std::memory_order_relaxed); };
    const size_t first = std::min(written_, data.size());
    const size_t pieces = (data.size() - first + kPiece - 1) / kPiece;
    try {
        WriteInPieces(*file_, pieces, LoadThreads(threads), [&](size_t k, DumpText* text) {
            if (!text || dropped())
                return;
            const size_t end = std::min(data.size(), first + (k + 1) * kPiece);
            for (size_t i = first + k * kPiece; i < end; ++i)
                format_(text->Text(), data[i], data.Comment(data[i]), i);
        });
    } catch (const std::bad_alloc&) {
        TLog::Sys("Err:Dump file not written (out of memory)");
    }
    if (dropped())
        file_->Discard();
    file_.reset();
}

void RecordDump::Discard()
{
    StopReading();
    if (file_)
        file_->Discard();
    file_.reset();
}

DumpTarget RecordDumps::Refusable(DumpTarget target, const std::atomic<bool>* refused)
{
    target.Abandon = refused;
    return target;
}

RecordDumps::RecordDumps(const DumpTarget& target)
    : nc_(RecordDump::NC(Refusable(target, &refused_))), gcl_(RecordDump::GCL(Refusable(target, &refused_)))
{
}

void RecordDumps::Finish(const TGcodeData& data, int32_t threads, const std::atomic<bool>& drop)
{
    const std::jthread nc([&] { nc_.Finish(data, threads, &drop); });
    gcl_.Finish(data, threads, &drop);
}

void WriteDumpNC(const DumpTarget& target, const TGcodeData& data, int32_t threads)
{
    RecordDump::NC(target).Finish(data, threads);
}

void WriteDumpGCL(const DumpTarget& target, const TGcodeData& data, int32_t threads)
{
    RecordDump::GCL(target).Finish(data, threads);
}

}  // namespace mivora
