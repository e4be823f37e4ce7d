#pragma once
// What kind of work a program record asks of the machine.
#include "nc/gcode_line.h"

namespace mivora {

// A feed or an arc (G1, G2, G3).
inline bool IsCutRecord(const RGcodeLine& r)
{
    return r.CType == kCtG && r.Code >= 1 && r.Code <= 3;
}
// Any motion: a rapid, a feed or an arc.
inline bool IsMotionRecord(const RGcodeLine& r)
{
    return r.CType == kCtG && r.Code >= 0 && r.Code <= 3;
}
inline bool IsToolChangeRecord(const RGcodeLine& r)
{
    return r.CType == kCtTool && r.Code >= 1 && r.Code <= 64;
}

}  // namespace mivora
