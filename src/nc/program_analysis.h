#pragma once
// Analysis of a parsed program before it may be shown and run: the extents of its path in
// work coordinates and the cutting length per tool.
#include <cstdint>

#include "core/indexed_array.h"
#include "core/machine_types.h"
#include "nc/gcode_line.h"
#include "nc/load_errors.h"
#include "nc/load_progress.h"

namespace mivora {

// What the analysis takes from the machine model, copied when a load starts.
struct AnalysisSettings {
    bool MinMaxVisibleOnly = false;
    IndexedArray<bool, 0, 64> Show;  // TabLayer[t].Show

    static AnalysisSettings FromMachine();
};

struct ProgramExtents {
    Osy MinWCS;
    Osy MaxWCS;
    bool MinMaxValid = false;                    // the extents were computed
    IndexedArray<double, 1, 64> ToolWorkLength;  // mm of G1, G2, G3 path per tool
};

// Finds the start point (the first complete G0), then walks every record for the extents
// and the path lengths. False when no extents were computed: with code 7 (an arc before
// the first G0) or 8 (no G0 at all) in fault, or without a code when the first G0 lacks
// a coordinate.
bool AnalyseProgram(const TGcodeData& data, const AnalysisSettings& settings, ProgramExtents& result, LoadFault& fault,
                    TLoadProgress& progress);
// The two halves of AnalyseProgram. The start: the index of the first G0, -1 with code 7
// or 8 in fault, or without a code when that G0 lacks a coordinate. The walk from it can
// no longer fail: false only when the load is cancelled.
int64_t FindAnalysisStart(const TGcodeData& data, LoadFault& fault);
// The same start without a word in the log: the code (7 or 8) is only returned in code.
int64_t AnalysisStart(const TGcodeData& data, int32_t& code);
bool AnalyseFrom(const TGcodeData& data, int64_t startIndex, const AnalysisSettings& settings, ProgramExtents& result,
                 TLoadProgress& progress);

// The box of an arc from start to end around centre (only its in-plane components count)
// with the given sweep; along the plane's normal the range of the end points.
void ArcExtents(int plane, const Osy& start, const Osy& end, const Osy& centre, double sweep, Osy& minimum,
                Osy& maximum);

}  // namespace mivora
