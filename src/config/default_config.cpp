/*
 * Puts the machine settings back to fixed defaults in one pass of assignments to the live globals.
 * Code that owns further settings registers callbacks under a step, and the pass runs them at set
 * points between its own assignments. The position matters: a callback sees the defaults written
 * before it, and assignments after it win over what it wrote to the same field. A callback
 * registered after the pass has run waits for the next pass.
 */
#include "config/default_config.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include "config/extra_settings.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"

namespace mivora {
namespace {

std::map<DefaultsStep, std::vector<std::function<void()>>>& Resets()
{
    // Built on the first call, so a static initialiser in another source file can register a reset
    // whatever the initialisation order.
    static std::map<DefaultsStep, std::vector<std::function<void()>>> resets;
    return resets;
}

void RunResets(DefaultsStep step)
{
    // A step without resets gets an empty list here and runs nothing. A reset must not register
    // another one for the same step, because growing the vector would invalidate this loop.
    for (const auto& reset : Resets()[step])
        reset();
}

// The first argument picks the overload, so whole numbers such as 200 can be passed for an Osy and
// are converted to float.
void SetAxes(Osy& o, float x, float y, float z)
{
    o = {x, y, z};
}
void SetAxes(OsyBol& o, bool x, bool y, bool z)
{
    o = {x, y, z};
}

// Both sensors share every value except the two automatic flags, so a change to a number here
// affects the movable and the fixed one alike.
void SetSensor(RSens& s, bool autoMea, bool autoPos)
{
    s.Use = false;
    s.Thick = 18.0;
    SetAxes(s.Start, 0, 0, 0);
    s.Vsens = 10.0;
    s.Tlac = true;
    s.AutoMea = autoMea;
    s.AutoPos = autoPos;
    s.AskAutoPos = false;
    SetAxes(s.UsePos, false, false, false);
}

}  // namespace

void RegisterDefaultsReset(DefaultsStep step, std::function<void()> reset)
{
    // Callbacks run in the order they were added. Duplicates are not filtered, so registering the
    // same reset twice runs it twice.
    Resets()[step].push_back(std::move(reset));
}

uint32_t DefaultLayerColor(int n)
{
    static constexpr std::array<uint32_t, 8> kCycle = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00,
                                                       0xFF0000, 0xFF00FF, 0xFFFFFF, 0xD3D3D3};
    // Layers count from 1 and the colours repeat every eight: layer 9 gives (9 - 1) % 8 = 0, the
    // first colour again, and layer 64 gives 63 % 8 = 7, the last. n must be at least 1, since 0
    // would give -1 and index outside the table.
    return kCycle[static_cast<size_t>((n - 1) % 8)];
}

// Fields not assigned here or by a callback keep their current values, so a new setting needs its
// own line or a registered reset.
void InitDefaultCfg()
{
    auto& g = RGlob;
    TLog::Sys("Sys:Init default cfg");

    // Program and files.
    MsgCloseMain = false;
    g.CfgFileName = "default.cfg";
    g.LangStr = "CZHelp";
    g.UseRefBodSetJog = false;

    // Logs and search.
    g.MaxSysLogCount = 9999;
    // The dialog lists COM ports up to this number when its pages are built, so keep it no lower
    // than the default ComPort below.
    g.MaxPortNum = 100;

    // Miscellaneous.
    g.InputFiltr = 0.001;
    g.VelMaxChange = 5.0;
    g.MinMaxVisibleOnly = false;
    g.MivoraStyle = {"default", 0};
    g.TouchScreen = false;
    g.VkorekceJednotka = true;
    g.WebVerze = 1.04;
    g.CheckUpdates = true;

    // Timers (ms).
    g.StatTimInterval = 50;
    g.PosTimInterval = 50;
    g.ZoomTimInterval = 50;
    g.PUpdtTimInterval = 100;
    g.IntTimInterval = 50;
    g.ErrTimInterval = 500;
    g.CycleTiminterval = 50;
    g.ListoutTimInterval = 100;

    // Start-up behaviour.
    g.RequireRefmoveOk = false;
    g.OnStartRefer = false;
    g.OnStartReferAsk = true;
    g.AutoReloadData = false;
    g.AutoClose = false;
    g.AutoCloseDelay = 1.0;
    g.AutoSaveCfgChange = true;
    g.AutoSaveCFGprogEnd = true;

    // Run-time start condition.
    Port0 = 255;
    // Port0 is already 255 when these callbacks run, so they can rely on it or replace it.
    RunResets(DefaultsStep::RunTimeStart);

    // Panels.
    g.PanelView = {true, 80, 140};
    g.PanelMain = {false, 80, 140};
    g.PanelTopHeight = 20;
    g.PanelPosHeight = 50;
    g.PanelBtnsHeight = 40;
    g.PanelBtnsMod = 0;

    // Link.
    RunResets(DefaultsStep::StyleName);
    ComType = 0;
    LinkReady = false;
    ComPort = 1;
    Baud = 4;
    AutoSearch = true;
    AutoConnect = true;
    PackEn = true;
    PackLen = 12;
    CheckSum = false;

    // Program data.
    RunResets(DefaultsStep::ProgramData);

    // Reply time limits (ms).
    g.TimeLimitH = 1000;
    g.TimeLimitX = 200;
    g.TimeLimitP = 100;
    g.TimeLimitCmd = 100;
    g.ErrSleep = 50;
    g.ErrAtempts = 3;
    g.PosInterval = 10;

    // Status record.
    RStatus.KpxStatus = 0;
    RStatus.PortStatus = 0;
    RStatus.RefStatus = 0;
    RStatus.DataStatus = 1;
    RStatus.MinMaxStatus = 1;
    RStatus.IntrStatus = 0;
    RStatus.IntrStatusShown = 3;

    // Module addresses and log flags.
    IpAdr = '0';
    // Module addresses are characters, not numbers: '0' is the character code 48. The dialog
    // likewise takes the first character of the chosen entry.
    CntAdr = '0';
    FrekvAdr = '7';
    g.ImedSysLogSave = 0;
    g.ImedSysLogFlush = 0;

    // Spindle and outputs.
    Vreteno.MinOtacky = 2400;
    Vreteno.MaxOtacky = 24000;
    Vreteno.StartDwell = 3.0;
    Vreteno.StopDwell = 3.0;
    // The loop goes over pointers so that the dwell times land in the three outputs themselves and
    // not in copies.
    for (ROut* out : {&Chlazeni, &Ofuk, &Laser}) {
        out->StartDwell = 0;
        out->StopDwell = 0;
    }

    // Mechanics.
    SetAxes(KrNaMm, 200, 200, 200);
    SetAxes(Limity, 210, 190, -50);
    SetAxes(VRef, 4, 4, 4);
    SetAxes(g.UseRefer, true, true, true);
    SetAxes(VmaxSS, 2, 2, 2);
    SetAxes(VMax, 50, 50, 50);
    SetAxes(RefOrig, true, true, true);
    SetAxes(RefOverTravel, 10, 10, 10);
    SetAxes(RefRetreat, 5, 5, 5);
    SetAxes(RefRetract, 0.2f, 0.2f, 0.2f);
    Akcelerace = 150;
    AkceleraceG0 = 200;
    VmaxR1 = 4;
    MezniUhel = 35;
    ShortVector = 0.1;
    VektorDelay = 5;
    g.SpolparObr.Rychloposuv = 50.0;
    OsOut = 0.004;

    // View.
    g.ViewOsOut = 0.01;
    g.BackColor = 0x000000;
    g.OutLimColor = 0x4A4A37;
    g.PosColor = 0xFFFF00;
    g.MinMaxColor = 0x010000;
    g.SymbColor = 0xFFFFFF;
    g.Lim3DColor = 0x808080;
    g.PosColor2 = 0xFFFF00;
    g.LimWidth = 5;
    g.WorkFeedWidth = 2;
    g.RapidFeedWidth = 1;
    g.MinMaxWidth = 0.5f;
    g.AktToolWidth = 4;
    g.PosWidth = 4;
    g.PosWidth2 = 15;
    g.SymbWidth = 5;
    // Opacities run from 0 to 1, the range of the dialog's Alpha rule. Only PosAlpha2 starts below
    // full, at 0.1.
    g.PosAlpha = 1.0;
    g.SymbAlpha = 1.0;
    g.LimAlpha = 1.0;
    g.MinmaxAlpha = 1.0;
    g.RapidFeedAlpha = 1.0;
    g.WorkFeedAlpha = 1.0;
    g.AktToolAlpha = 1.0;
    g.PosAlpha2 = 0.1;
    g.DrawLim3d = true;
    g.DrawMinMax = true;
    g.DrawRapidFeed = true;
    g.DrawSymbols = true;
    g.Drawpos2 = false;
    g.WheelCheck = true;
    g.ZoominRatio = 3.0;
    g.ViewSegmentLength = 10000;

    // Layers 1..64; Data belongs to the loaded program and layer 0 to the moves before the
    // first tool, so neither is touched.
    for (int n = 1; n <= 64; ++n) {
        // The reference makes the writes reach the table, and assigning field by field is what
        // preserves Data; replacing the whole TLayer would wipe it.
        TLayer& layer = g.TabLayer[n];
        layer.Name = "T" + std::to_string(n);
        layer.Show = true;
        layer.Use = true;
        layer.Color = DefaultLayerColor(n);
    }

    // Start/stop inputs and overrides.
    g.InputStart = false;
    g.InStartNum = 6;
    g.InputStop = false;
    g.InStopNum = 7;
    ZmenaPosuvu = 1;
    ZmenaOtacek = 1;

    // Inputs.
    IntrEnable = 0;
    // In the lamp model a clear polarity bit means active at level 0 and a clear enable bit means
    // no interruption, so with both words 0 an input at level 0 shows yellow.
    IntrPolarita = 0;
    for (int n = 0; n <= 15; ++n)
        IntrName[n] = "Intr" + std::to_string(n);
    g.OnIntrUp = true;

    // Tool-length sensors: the movable one is positioned by hand, the fixed one goes to its
    // start and measures by itself.
    SetSensor(g.PohybSens, false, false);
    SetSensor(g.PevnySens, true, true);

    // Parking and tool change.
    SetAxes(g.Vymena.Parkovani, 0, 0, 0);
    SetAxes(g.Vymena.UsePark, true, true, true);
    g.Vymena.ParkAfterCyyle = true;
    g.Vymena.ParkAfterRef = true;
    g.Vymena.ParkAferOrig = true;
    SetAxes(g.Vymena.UseTCPos, false, false, false);
    // Taken by reference, so every stored tool position is cleared in place, whatever the size of
    // the table.
    for (Osy& pos : g.Vymena.PosTool)
        SetAxes(pos, 0, 0, 0);

    // Settings of this station beyond the model.
    DumpFiles = true;
    UpdateUrl = kDefaultUpdateUrl;
    ToolChangeTime = kDefaultToolChangeTime;
}

}  // namespace mivora
