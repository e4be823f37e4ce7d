#pragma once

namespace mivora::sim {

// The input line speed in bits/s that a terminal (or, for a pseudo-terminal master, its
// slave side) is set to, whichever way it was set; 0 when it cannot be read.
int LineSpeed(int fd);

}  // namespace mivora::sim
