#pragma once
// The tool table dialog's rows (TToolDialog): one row per tool the loaded program uses,
// with "Zobrazit" (draw its paths) and "Obrobit" (machine them). The two boxes of a row
// are coupled: a machined tool is always drawn. Only OK writes the layers back.
#include <array>
#include <cstdint>
#include <string>

namespace mivora {

struct ToolTableRow {
    bool Visible = false;    // the program has toolpaths of this tool
    uint32_t Color = 0;      // the layer colour, opaque ARGB
    bool Show = false;       // "Zobrazit"
    bool Use = false;        // "Obrobit"
    std::string PathLength;  // cutting path length in mm, FormatCoord3
    std::string Name;        // the tool name the program gives
};

class TToolTable {
public:
    static constexpr int kTools = 64;
    static constexpr const char* kNoFile = "Není otevřen soubor";

    // Opening: every row from RGlob.TabLayer, RGlob.Tool and the loaded program's path
    // lengths; logs "Sys:ToolDg open".
    void Load();
    // True when no tool has toolpaths (no program loaded): LabNoFile shows.
    bool NoFile() const { return noFile_; }
    const ToolTableRow& Row(int n) const { return rows_[n - 1]; }

    // The operator changed a box of row n; the row's other box follows the coupling.
    void SetShow(int n, bool on);
    void SetUse(int n, bool on);

    // OK writes Show and Use of all 64 layers (hidden rows included); Cancel nothing.
    void Ok();
    void Cancel();
    // Closing: logs "Sys:ToolDg close".
    void Close();

private:
    std::array<ToolTableRow, kTools> rows_{};
    bool noFile_ = true;
};

}  // namespace mivora
