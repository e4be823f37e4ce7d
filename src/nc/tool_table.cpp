/*
 * Copies the tool layers into rows, lets the two boxes change there, and writes them back on Ok.
 * Load must run before Ok, which writes whatever the rows hold. Cancel only logs, so edited rows
 * stay until the next Load.
 */
#include "nc/tool_table.h"

#include "core/conversions.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "nc/program_store.h"

namespace mivora {

void TToolTable::Load()
{
    TLog::Sys("Sys:ToolDg open");
    // Holding the pointer keeps these path lengths alive if another program is loaded meanwhile.
    const auto program = LoadedProgram();
    noFile_ = true;
    for (int n = 1; n <= kTools; ++n) {
        const TLayer& layer = RGlob.TabLayer[n];
        // Tools count from 1 and rows from 0: tool 64 is rows_[63].
        ToolTableRow& row = rows_[n - 1];
        row.Visible = layer.Data;
        row.Color = ColorToAlpha(layer.Color);
        row.Show = layer.Show;
        row.Use = layer.Use;
        row.Name = RGlob.Tool[n].JmNastroje;
        row.PathLength = FormatCoord3(program->Extents.ToolWorkLength[n]);
        if (layer.Data)
            noFile_ = false;
    }
}

void TToolTable::SetShow(int n, bool on)
{
    ToolTableRow& row = rows_[n - 1];
    row.Show = on;
    // Showing a tool again does not restore Use.
    if (!on)
        row.Use = false;
}

void TToolTable::SetUse(int n, bool on)
{
    ToolTableRow& row = rows_[n - 1];
    row.Use = on;
    if (on)
        row.Show = true;
}

void TToolTable::Ok()
{
    TLog::Sys("Usr:Ok");
    for (int n = 1; n <= kTools; ++n) {
        RGlob.TabLayer[n].Show = rows_[n - 1].Show;
        RGlob.TabLayer[n].Use = rows_[n - 1].Use;
    }
}

void TToolTable::Cancel()
{
    TLog::Sys("Usr:Cancel");
}

void TToolTable::Close()
{
    TLog::Sys("Sys:ToolDg close");
}

}  // namespace mivora
