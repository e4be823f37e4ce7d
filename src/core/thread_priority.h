#pragma once
// Background work that must give way: a thread lowers its own priority (Linux keeps a
// nice value per thread, and threads it starts inherit it).

namespace mivora {

// Raises the calling thread's nice value by steps, at most to the lowest priority.
void LowerThisThreadPriority(int steps);

}  // namespace mivora
