#pragma once
// The NC parser: turns the lines of an NC file into GcodeData records in the dialect the
// G-code settings describe. A load runs it twice over the same text: a counting pass,
// after which the data gets exactly that length, and a filling pass that stores them.
#include <cstdint>
#include <string>

#include "core/indexed_array.h"
#include "core/machine_types.h"
#include "nc/gcode_config.h"
#include "nc/gcode_line.h"
#include "nc/load_errors.h"
#include "nc/load_progress.h"
#include "nc/nc_text.h"
#include "nc/record_buffer.h"

namespace mivora {

// What the parser takes from the machine model and the dialect settings, copied when a
// load starts so that the loading thread never reads the live values.
struct ParserSettings {
    Osy RefBodGlob;
    double InputFiltr = 0.001;
    double AproachDist = 0;
    double ChordTolerance = 0.004;  // OsOut: the cycle cuts arcs into chords of this sagitta, mm
    RConfig Config;
    // Cycle labels (CycleName 1..7): "Cyklus G81", "Konec cyklu", "Cyklus G82", "Prodleva",
    // "Cyklus G83", "Cyklus G85", "Cyklus G89".
    IndexedArray<std::string, 1, 7> CycleName;
    // Plain motion lines take a shortcut that gives exactly the records of the full steps;
    // tests switch it off to compare the two.
    bool SimpleLineShortcut = true;

    static ParserSettings FromMachine();
};

// Tools the program switches to (TabLayer[n].Data) and the name each T word gives its tool
// (the comment of its line, Tool[n].JmNastroje).
struct ProgramTools {
    IndexedArray<bool, 1, 64> Data;
    IndexedArray<std::string, 1, 64> Name;
};

// What a pass shares with the loader.
struct ParseContext {
    const ParserSettings& Settings;
    TLoadProgress& Progress;
    LoadFault& Fault;
    ProgramTools& Tools;
    uint8_t Aplane = 1;  // working plane: 1 XY, 2 XZ, 3 YZ
    // Threads splitting the lines ahead of the pass (0: one per core); the pass itself is
    // one thread, as every line depends on the ones before it.
    int32_t Threads = 1;
};

// One pass over the text. Counting (data == nullptr): returns the number of records.
// Filling: stores the records into data, which the caller has sized by the counting pass,
// and returns 0. On an error the pass stops and returns -(current tool); the error is in
// ctx.Fault. A cancel request stops it at the next line (check ctx.Progress).
int64_t ParseGcode(ParseContext& ctx, const NcText& text, TGcodeData* data);
// The counting pass of a load, keeping its records in records for the filling pass.
int64_t ParseGcode(ParseContext& ctx, const NcText& text, RecordBuffer& records);

}  // namespace mivora
