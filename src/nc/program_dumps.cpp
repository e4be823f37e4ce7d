#include "nc/program_dumps.h"

namespace mivora {

void WriteDumpNC(const DumpTarget& target, const TGcodeData& data)
{
    DumpFile dump(target, "DumpNC.txt");
    if (!dump.On())
        return;
    // The per-tool point counts are still empty here: the display is prepared later.
    dump << "WorkPtCnt=\nRapidPtCnt=\n";
    for (size_t i = 0; i < data.size() && dump.On(); ++i)
        dump << GcodeLineToText(data, i, static_cast<int>(i + 1)) << "\n";
}

void WriteDumpGCL(const DumpTarget& target, const TGcodeData& data)
{
    DumpFile dump(target, "DumpGCL.txt");
    if (!dump.On())
        return;
    for (size_t i = 0; i < data.size() && dump.On(); ++i) {
        const RGcodeLine& r = data[i];
        dump << "N" << static_cast<int64_t>(i) << " CType=" << r.CType << " Code=" << r.Code;
        dump << " X=";
        dump.Coord(r.XYZ.x) << " Y=";
        dump.Coord(r.XYZ.y) << " Z=";
        dump.Coord(r.XYZ.z) << " I=";
        dump.Coord(r.IJK.x) << " J=";
        dump.Coord(r.IJK.y) << " K=";
        dump.Coord(r.IJK.z) << " F=";
        dump.Coord(r.F) << " Coment=" << data.Comment(r) << "\n";
    }
}

}  // namespace mivora
