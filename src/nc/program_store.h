#pragma once
// The loaded NC program: its records, display buffers, extents and tools, published as
// one piece when a load ends. The 3D view, the NC listing and the cycle read it through
// a shared pointer, so a program stays whole for as long as a reader holds it, and a
// load that is cancelled or fails early leaves the previous program in place.
#include <cstdint>
#include <memory>
#include <string>

#include "nc/gcode_line.h"
#include "nc/parser.h"
#include "nc/program_analysis.h"
#include "nc/toolpath.h"

namespace mivora {

// How a program loaded from an adapted text was adapted (empty Keys: the file as written).
struct AdaptedSource {
    std::string Keys;   // the assumptions, "tool,feed_mm_min"
    uint64_t Hash = 0;  // of the adapted text
    int32_t Tool = 1;   // the tool inserted when the program had none

    bool Adapted() const { return !Keys.empty(); }
};

struct NcProgram {
    std::string FileName;
    TGcodeData GcodeData;
    ProgramExtents Extents;  // MinWCS, MaxWCS, MinMaxValid, ToolWorkLength
    ProgramTools Tools;      // TabLayer[n].Data and the tool names the program gives
    TToolpath Toolpath;      // ToolSegmentTable, ToolOrder
    AdaptedSource Adapted;

    size_t MemoryBytes() const { return sizeof *this + GcodeData.MemoryBytes() + Toolpath.MemoryBytes(); }
};

// The NC file the operator chose and its time when its load started; the main window
// reloads the file when its time changes. Window thread.
extern std::string GcodeFileName;
extern int64_t GcodeFileAge;

// The modification time of a file (nanoseconds of the file clock), 0 when it has none.
int64_t FileAge(const std::string& path);

// Registers the loader's part of the defaults (no program data, no display buffers) once;
// later calls do nothing. Window thread, before the first InitDefaultCfg.
void RegisterLoaderDefaults();

// The program loaded last (an empty program before the first load). Any thread.
std::shared_ptr<const NcProgram> LoadedProgram();

// Replaces the loaded program. Window thread, by the loader.
void SetLoadedProgram(std::shared_ptr<const NcProgram> program);

}  // namespace mivora
