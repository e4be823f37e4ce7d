#pragma once
// Tool-change settings the machine and window tests share.

namespace mivora::test {

// The fixed tool-length sensor at X 150, Y 100, reached without asking and touched at
// 10 mm/s, and the change places of tools 1 and 2 (X and Y only). `measureAtOnce`: each
// tool change measures the new tool by itself.
void UseFixedSensorAndToolPlaces(bool measureAtOnce);

}  // namespace mivora::test
