#pragma once
// The dump files of the parsed program, written after the filling pass. Pieces of records
// are formatted side by side on threads threads (0: one per core) and written in order.
#include <cstdint>

#include "nc/dump_file.h"
#include "nc/gcode_line.h"

namespace mivora {

// DumpNC.txt: the records as the NC listing shows them, numbered from N1.
void WriteDumpNC(const DumpTarget& target, const TGcodeData& data, int32_t threads = 0);

// DumpGCL.txt: every field of every record, numbered from N0.
void WriteDumpGCL(const DumpTarget& target, const TGcodeData& data, int32_t threads = 0);

}  // namespace mivora
