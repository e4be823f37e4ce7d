#pragma once
// The machine model after a program with toolpaths of tools 2 and 5 was loaded: every
// layer drawn and machined in `color`, except tool 5, stored machined but not drawn.
#include <cstdint>
#include <memory>

#include "core/machine_state.h"
#include "nc/program_store.h"

namespace mivora::test {

inline void LoadTwoToolProgram(uint32_t color)
{
    auto program = std::make_shared<NcProgram>();
    program->Extents.ToolWorkLength[2] = 1234.5678;
    program->Extents.ToolWorkLength[5] = 12.3;
    SetLoadedProgram(program);
    for (int n = 1; n <= 64; ++n)
        RGlob.TabLayer[n] = {"", true, color, true, false};
    RGlob.TabLayer[2].Data = true;
    RGlob.TabLayer[5] = {"", false, 0x000080FF, true, true};
    RGlob.Tool[2].JmNastroje = "FREZA D6";
    RGlob.Tool[5].JmNastroje = "GRAVIR 30";
}

}  // namespace mivora::test
