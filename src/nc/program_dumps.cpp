#include "nc/program_dumps.h"

#include <algorithm>

#include "nc/parallel_pieces.h"

namespace mivora {
namespace {

constexpr size_t kPiece = 4096;  // records formatted by one task

// Writes format(i, text) for every record i, formatted in pieces side by side.
template <typename Format>
void WriteRecords(DumpFile& dump, const TGcodeData& data, int32_t threads, const Format& format)
{
    const size_t pieces = (data.size() + kPiece - 1) / kPiece;
    WriteInPieces(dump, pieces, LoadThreads(threads), [&](size_t k, DumpText* text) {
        if (!text)
            return;
        for (size_t i = k * kPiece; i < std::min(data.size(), (k + 1) * kPiece); ++i)
            format(i, *text);
    });
}

}  // namespace

void WriteDumpNC(const DumpTarget& target, const TGcodeData& data, int32_t threads)
{
    DumpFile dump(target, "DumpNC.txt");
    if (!dump.On())
        return;
    // The per-tool point counts are still empty here: the display is prepared later.
    dump << "WorkPtCnt=\nRapidPtCnt=\n";
    WriteRecords(dump, data, threads, [&](size_t i, DumpText& text) {
        AppendGcodeLineText(text.Text(), data[i], data.Comment(data[i]), static_cast<int>(i + 1));
        text.Text() += '\n';
    });
}

void WriteDumpGCL(const DumpTarget& target, const TGcodeData& data, int32_t threads)
{
    DumpFile dump(target, "DumpGCL.txt");
    if (!dump.On())
        return;
    WriteRecords(dump, data, threads, [&](size_t i, DumpText& text) {
        const RGcodeLine& r = data[i];
        DumpLine line(text);
        line << "N" << static_cast<int64_t>(i) << " CType=" << r.CType << " Code=" << r.Code;
        line << " X=";
        line.Coord(r.XYZ.x) << " Y=";
        line.Coord(r.XYZ.y) << " Z=";
        line.Coord(r.XYZ.z) << " I=";
        line.Coord(r.IJK.x) << " J=";
        line.Coord(r.IJK.y) << " K=";
        line.Coord(r.IJK.z) << " F=";
        line.Coord(r.F) << " Coment=" << data.Comment(r) << "\n";
    });
}

}  // namespace mivora
