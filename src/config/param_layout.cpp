#include "config/param_layout.h"

#include "config/extra_settings.h"
#include "core/machine_state.h"

namespace mivora {
namespace {

using R = ReadRule;

class SectionBuilder {
public:
    explicit SectionBuilder(std::string name) { section_.name = std::move(name); }

    SectionBuilder& Key(std::string key, R rule, ParamField field, int blanks = 1)
    {
        section_.keys.push_back({std::move(key), blanks, rule, field, 0});
        return *this;
    }
    SectionBuilder& Numbered(std::string prefix, R rule, int first, int last)
    {
        for (int n = first; n <= last; ++n)
            section_.keys.push_back({prefix + std::to_string(n), 2, rule, {}, n});
        return *this;
    }
    // prefix X, prefix Y, prefix Z; Z has its own sign rule (machine Z works below 0).
    SectionBuilder& Axes(const std::string& prefix, Osy& o, R xy, R z)
    {
        return Key(prefix + "X", xy, &o.x).Key(prefix + "Y", xy, &o.y).Key(prefix + "Z", z, &o.z);
    }
    SectionBuilder& Axes(const std::string& prefix, Osy& o) { return Axes(prefix, o, R::RealPlus, R::RealPlus); }
    SectionBuilder& Axes(const std::string& prefix, OsyBol& o)
    {
        return Key(prefix + "X", R::Bool, &o.x).Key(prefix + "Y", R::Bool, &o.y).Key(prefix + "Z", R::Bool, &o.z);
    }
    ParamSection Done() { return std::move(section_); }

private:
    ParamSection section_;
};

// The "Auto" key holds AutoPos for the movable sensor, AutoMea for the fixed one.
void Sensor(SectionBuilder& s, const std::string& prefix, RSens& sens, bool* autoFlag)
{
    s.Key(prefix + "Use", R::Bool, &sens.Use)
        .Key(prefix + "Thick", R::RealPlus, &sens.Thick)
        .Axes(prefix + "Start", sens.Start)
        .Axes(prefix + "Use", sens.UsePos)
        .Key(prefix + "Vsens", R::RealPlus, &sens.Vsens)
        .Key(prefix + "Tlac", R::Bool, &sens.Tlac)
        .Key(prefix + "Auto", R::Bool, autoFlag);
}

std::vector<ParamSection> BuildLayout()
{
    auto& g = RGlob;
    std::vector<ParamSection> file;

    file.push_back(SectionBuilder("Communication")
                       .Key("ComType", R::Int, &ComType)
                       .Key("ComPort", R::Int, &ComPort)
                       .Key("Baud", R::Int, &Baud)
                       .Key("AutoSearch", R::Bool, &AutoSearch)
                       .Key("AutoConnect", R::Bool, &AutoConnect)
                       .Key("PackEn", R::Bool, &PackEn)
                       .Key("PackLen", R::Int, &PackLen)
                       .Key("CheckSum", R::Bool, &CheckSum)
                       .Key("IpAdr", R::Char, &IpAdr)
                       .Key("CntAdr", R::Char, &CntAdr)
                       .Key("FreqAdr", R::Char, &FrekvAdr)
                       .Done());

    file.push_back(SectionBuilder("RefPoint").Axes("RefPoint", g.RefBodGlob, R::RealPlus, R::RealMinus).Done());

    file.push_back(SectionBuilder("Inputs")
                       .Numbered("Intr", R::Intr, 0, 15)
                       .Key("OnIntrUp", R::Bool, &g.OnIntrUp)
                       .Key("IntrAproachDist", R::RealPlus, &g.IntrAproachDist)
                       .Done());

    file.push_back(SectionBuilder("Spindle")
                       .Key("MinOtacky", R::IntPlus, &Vreteno.MinOtacky)
                       .Key("MaxOtacky", R::IntPlus, &Vreteno.MaxOtacky)
                       .Key("SpindleStartDwell", R::RealPlus, &Vreteno.StartDwell)
                       .Key("SpindleStopDwell", R::RealPlus, &Vreteno.StopDwell)
                       .Done());
    file.push_back(SectionBuilder("Coolant")
                       .Key("CoolantStartDwell", R::RealPlus, &Chlazeni.StartDwell)
                       .Key("CoolantStopDwell", R::RealPlus, &Chlazeni.StopDwell)
                       .Done());
    file.push_back(SectionBuilder("Airblow")
                       .Key("AirblowStartDwell", R::RealPlus, &Ofuk.StartDwell, 2)
                       .Key("AirblowStopDwell", R::RealPlus, &Ofuk.StopDwell, 2)
                       .Done());
    file.push_back(SectionBuilder("Laserd")
                       .Key("LaserStartDwell", R::RealPlus, &Laser.StartDwell, 2)
                       .Key("LaserStopDwell", R::RealPlus, &Laser.StopDwell, 2)
                       .Done());

    file.push_back(SectionBuilder("Mechanics")
                       .Key("Akcelerace", R::RealPlus, &Akcelerace)
                       .Key("AkceleraceG0", R::RealPlus, &AkceleraceG0)
                       .Axes("KrNaMm", KrNaMm)
                       .Axes("Limit", Limity, R::RealPlus, R::RealMinus)
                       .Axes("Vmax", VMax)
                       .Axes("Vref", VRef)
                       .Axes("UseRefer", g.UseRefer)
                       .Axes("StartStop", VmaxSS)
                       .Axes("RefOrig", RefOrig)
                       .Axes("RefRetract", RefRetract)
                       .Axes("RefRetreat", RefRetreat)
                       .Key("VMaxR1", R::RealPlus, &VmaxR1)
                       .Key("MezniUhel", R::RealPlus, &MezniUhel)
                       .Key("ShortVector", R::RealPlus, &ShortVector)
                       .Key("Delay", R::Int, &VektorDelay)
                       .Key("DefaultRychloposuv", R::RealPlus, &g.SpolparObr.Rychloposuv)
                       .Done());

    file.push_back(SectionBuilder("View")
                       .Key("BackColor", R::Int, &g.BackColor)
                       .Key("OutLimColor", R::Int, &g.OutLimColor)
                       .Key("PosColor", R::Int, &g.PosColor)
                       .Key("PosColor2", R::Int, &g.PosColor2)
                       .Key("MinMaxColor", R::Int, &g.MinMaxColor)
                       .Key("SymbColor", R::Int, &g.SymbColor)
                       .Key("Lim3DColor", R::Int, &g.Lim3DColor)
                       .Key("LimWidth", R::Int, &g.LimWidth)
                       .Key("WorkFeedWidth", R::Int, &g.WorkFeedWidth)
                       .Key("RapidFeedWidth", R::Int, &g.RapidFeedWidth)
                       .Key("MinMaxWidth", R::RealPlus, &g.MinMaxWidth)
                       .Key("AktToolWidth", R::Int, &g.AktToolWidth)
                       .Key("PosWidth", R::Int, &g.PosWidth)
                       .Key("PosWidth2", R::Int, &g.PosWidth2)
                       .Key("SymbWidth", R::Int, &g.SymbWidth)
                       .Key("PosAlpha", R::RealPlus, &g.PosAlpha)
                       .Key("PosAlpha2", R::RealPlus, &g.PosAlpha2)
                       .Key("SymbAlpha", R::RealPlus, &g.SymbAlpha)
                       .Key("LimAlpha", R::RealPlus, &g.LimAlpha)
                       .Key("MinMaxAlpha", R::RealPlus, &g.MinmaxAlpha)
                       .Key("RapidFeedAlpha", R::RealPlus, &g.RapidFeedAlpha)
                       .Key("WorkFeedAlpha", R::RealPlus, &g.WorkFeedAlpha)
                       .Key("DrawLim3d", R::Bool, &g.DrawLim3d)
                       .Key("DrawMinMax", R::Bool, &g.DrawMinMax)
                       .Key("DrawRapidFeed", R::Bool, &g.DrawRapidFeed)
                       .Key("DrawSymbols", R::Bool, &g.DrawSymbols)
                       .Key("DrawPos2", R::Bool, &g.Drawpos2)
                       .Key("WheelZoomIn", R::Bool, &g.WheelCheck)
                       .Key("TouchScreen", R::Bool, &g.TouchScreen)
                       .Key("ZoomInRatio", R::RealPlus, &g.ZoominRatio)
                       .Done());

    file.push_back(SectionBuilder("Control")
                       .Key("InputStart", R::Bool, &g.InputStart)
                       .Key("InStartNum", R::Int, &g.InStartNum)
                       .Key("InputStop", R::Bool, &g.InputStop)
                       .Key("InStopNum", R::Int, &g.InStopNum)
                       .Key("ZmenaPosuvu", R::Int, &ZmenaPosuvu)
                       .Key("ZmenaOtacek", R::Int, &ZmenaOtacek)
                       .Done());

    file.push_back(SectionBuilder("LayersColor").Numbered("Layer", R::Layer, 1, 64).Done());

    SectionBuilder sensors("TOOLSENSORS");
    Sensor(sensors, "PohybSens", g.PohybSens, &g.PohybSens.AutoPos);
    sensors.Key("PohybSensAskAuto", R::Bool, &g.PohybSens.AskAutoPos);
    Sensor(sensors, "PevnySens", g.PevnySens, &g.PevnySens.AutoMea);
    file.push_back(sensors.Done());

    file.push_back(SectionBuilder("Parking")
                       .Axes("UsePark", g.Vymena.UsePark)
                       .Axes("ParkPos", g.Vymena.Parkovani, R::RealPlus, R::RealMinus)
                       .Key("ParkAfterRef", R::Bool, &g.Vymena.ParkAfterRef)
                       .Key("ParkAfterOrig", R::Bool, &g.Vymena.ParkAferOrig)
                       .Key("ParkAfterCycle", R::Bool, &g.Vymena.ParkAfterCyyle)
                       .Done());

    SectionBuilder toolChange("ToolChange");
    toolChange.Axes("UseTCPos", g.Vymena.UseTCPos);
    for (int n = 1; n <= 64; ++n)
        toolChange.Axes("PosTool" + std::to_string(n), g.Vymena.PosTool[n], R::RealPlus, R::RealMinus);
    file.push_back(toolChange.Done());

    file.push_back(SectionBuilder("System")
                       .Key("AutoReloadData", R::Bool, &g.AutoReloadData)
                       .Key("AutoClose", R::Bool, &g.AutoClose)
                       .Key("AutoCloseDelay", R::RealPlus, &g.AutoCloseDelay)
                       .Key("OnStartRefer", R::Bool, &g.OnStartRefer)
                       .Key("OnStartReferAsk", R::Bool, &g.OnStartReferAsk)
                       .Key("RequireRefMoveOk", R::Bool, &g.RequireRefmoveOk)
                       .Key("AutoSaveCFGchange", R::Bool, &g.AutoSaveCfgChange)
                       .Key("AutoSaveCFGprogend", R::Bool, &g.AutoSaveCFGprogEnd)
                       .Key("CheckUpdates", R::Bool, &g.CheckUpdates)
                       .Done());

    file.push_back(SectionBuilder("GUI")
                       .Key("GUIStyle", R::Text, &g.MivoraStyle.Name)
                       .Key("PanelViewIcoOnly", R::Bool, &g.PanelView.IcoOnly)
                       .Key("PanelViewIcoWidth", R::Int, &g.PanelView.IcoWidth)
                       .Key("PanelViewFullWidth", R::Int, &g.PanelView.FullWidth)
                       .Key("PanelMainIcoOnly", R::Bool, &g.PanelMain.IcoOnly)
                       .Key("PanelMainIcoWidth", R::Int, &g.PanelMain.IcoWidth)
                       .Key("PanelMainFullWidth", R::Int, &g.PanelMain.FullWidth)
                       .Key("PanelTopHeight", R::Int, &g.PanelTopHeight)
                       .Key("PanelPosheight", R::Int, &g.PanelPosHeight)
                       .Key("PanelBtnsHeight", R::Int, &g.PanelBtnsHeight)
                       .Key("BtnsMod", R::Int, &g.PanelBtnsMod)
                       .Done());

    file.push_back(SectionBuilder("Other")
                       .Key("TimeLimitH", R::Int, &g.TimeLimitH)
                       .Key("TimeLimitX", R::Int, &g.TimeLimitX)
                       .Key("TimeLimitP", R::Int, &g.TimeLimitP)
                       .Key("TimeLimitCmd", R::Int, &g.TimeLimitCmd)
                       .Key("ErrAtempts", R::Int, &g.ErrAtempts)
                       .Key("ErrSleep", R::Int, &g.ErrSleep)
                       .Key("PosInterval", R::Int, &g.PosInterval)
                       .Key("PosSleep", R::Int, &g.PosSleep)
                       .Key("MaxSysLogCount", R::Int, &g.MaxSysLogCount)
                       .Key("InputFilter", R::RealPlus, &g.InputFiltr)
                       .Key("MinMaxVisibleOnly", R::Bool, &g.MinMaxVisibleOnly)
                       .Key("MaxPortNum", R::Int, &g.MaxPortNum)
                       .Key("ViewSegmentLength", R::Int, &g.ViewSegmentLength)
                       .Key("OsOut", R::RealPlus, &OsOut)
                       .Key("GLOsOut", R::RealPlus, &g.ViewOsOut)
                       .Key("StatTimInterval", R::Int, &g.StatTimInterval)
                       .Key("PosTimInterval", R::Int, &g.PosTimInterval)
                       .Key("ZoomTimInterval", R::Int, &g.ZoomTimInterval)
                       .Key("PUpdtTimInterval", R::Int, &g.PUpdtTimInterval)
                       .Key("IntTimInterval", R::Int, &g.IntTimInterval)
                       .Key("ErrTimInterval", R::Int, &g.ErrTimInterval)
                       .Key("CycleTimInterval", R::Int, &g.CycleTiminterval)
                       .Key("DumpFiles", R::Bool, &DumpFiles)
                       .Key("UpdateUrl", R::Text, &UpdateUrl)
                       .Done());
    return file;
}

}  // namespace

const std::vector<ParamSection>& ParamFileLayout()
{
    static const std::vector<ParamSection> layout = BuildLayout();
    return layout;
}

}  // namespace mivora
