#pragma once
// The dump files of the parsed program, written after the filling pass.
#include "nc/dump_file.h"
#include "nc/gcode_line.h"

namespace mivora {

// DumpNC.txt: the records as the NC listing shows them, numbered from N1.
void WriteDumpNC(const DumpTarget& target, const TGcodeData& data);

// DumpGCL.txt: every field of every record, numbered from N0.
void WriteDumpGCL(const DumpTarget& target, const TGcodeData& data);

}  // namespace mivora
