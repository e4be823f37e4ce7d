/*
 * Describes the parameter file as a table of sections and keys, each key with its reading rule,
 * its range and, for a plain key, the address of the variable behind it. BuildLayout fills the
 * table through SectionBuilder, whose calls chain: one call adds entries and a Within after it
 * sets their range. ParamFileLayout builds the table on its first call and hands out the same one
 * from then on. The entries hold addresses instead of values, so the table stays right when
 * settings change, but the variables must not move while the program runs.
 */
#include "config/param_layout.h"

#include "config/extra_settings.h"
#include "core/machine_state.h"

namespace mivora {
namespace {

using R = ReadRule;

// Serves as an open upper end: no finite number exceeds it, so such a range limits only from
// below.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Ranges by meaning.
constexpr ValueRange kPositive{0, kInf, true};  // a speed or an acceleration: 0 would never move
constexpr ValueRange kMillis{1, 600000};        // a time limit or timer interval in ms: 0 would never wait
// Unlike kMillis this starts at 0, since a pause of no length is a usable setting while a timer
// interval of 0 is not.
constexpr ValueRange kPause{0, 600000};         // a pause in ms
constexpr ValueRange kDwell{0, 3600};           // a dwell in s
constexpr ValueRange kPixels{0, 10000};         // a width or height on the screen
constexpr ValueRange kOpacity{0, 1};
constexpr ValueRange kInput{0, 15};                  // an input number
constexpr ValueRange kPercent{0, 100};               // an override step
constexpr ValueRange kStepsPerMm{0, 1000000, true};  // 0 would make every position not-a-number
constexpr ValueRange kChordTolerance{0.0001, kInf};  // mm; 0 would cut an arc into countless chords

// Collects the keys of one section. The adding calls return the builder itself, so a section can
// be written as one expression; the temporary builder lives until that expression ends, by which
// time Done has moved the section out of it.
class SectionBuilder {
public:
    explicit SectionBuilder(std::string name) { section_.name = std::move(name); }

    // Adds one entry with number 0 and the default range, which stays unless a Within follows. The
    // field must point to a variable of the kind that the rule handles.
    SectionBuilder& Key(std::string key, R rule, ParamField field, int blanks = 1)
    {
        // Taken before the push, so it is the index of the new entry: with four keys present it
        // becomes 4.
        last_ = section_.keys.size();
        section_.keys.push_back({std::move(key), blanks, rule, field, 0, {}});
        return *this;
    }
    // The range of the keys of the last Key or Axes call.
    SectionBuilder& Within(ValueRange range)
    {
        // Covers everything from last_ to the end. In Mechanics the two accelerations are entries
        // 0 and 1; after Axes("KrNaMm") last_ is 2, so entries 2, 3 and 4 get the steps range and
        // the first two keep theirs.
        for (size_t i = last_; i < section_.keys.size(); ++i)
            section_.keys[i].range = range;
        return *this;
    }
    // Adds one entry for each number from first to last, both included. These entries have no
    // field address; they carry n instead, so that the code behind the rule can tell which input
    // or layer is meant.
    SectionBuilder& Numbered(std::string prefix, R rule, int first, int last)
    {
        last_ = section_.keys.size();
        for (int n = first; n <= last; ++n)
            section_.keys.push_back({prefix + std::to_string(n), 2, rule, {}, n, {}});
        return *this;
    }
    // prefix X, prefix Y, prefix Z; Z has its own sign rule (machine Z works below 0).
    SectionBuilder& Axes(const std::string& prefix, Osy& o, R xy, R z)
    {
        // Kept because each of the three Key calls moves last_ to its own entry. Without putting
        // it back, a following Within would reach only the Z key and leave X and Y without their
        // range.
        const size_t first = section_.keys.size();
        Key(prefix + "X", xy, &o.x).Key(prefix + "Y", xy, &o.y).Key(prefix + "Z", z, &o.z);
        last_ = first;
        return *this;
    }
    // The short form gives Z the same rule as X and Y, which suits values such as speeds and steps
    // per mm. RefPoint, Limit, ParkPos and PosTool use the long form, because their Z takes
    // RealMinus.
    SectionBuilder& Axes(const std::string& prefix, Osy& o) { return Axes(prefix, o, R::RealPlus, R::RealPlus); }
    // The type of the field selects this overload, so a group of three axis flags is written just
    // like a group of three values.
    SectionBuilder& Axes(const std::string& prefix, OsyBol& o)
    {
        return Key(prefix + "X", R::Bool, &o.x).Key(prefix + "Y", R::Bool, &o.y).Key(prefix + "Z", R::Bool, &o.z);
    }
    // Leaves the builder's section moved from, so it has to be the last call on a builder.
    ParamSection Done() { return std::move(section_); }

private:
    ParamSection section_;
    // Index of the first entry added by the latest call, where Within starts. On a new builder it
    // is 0 with no keys, so a Within at that point changes nothing.
    size_t last_ = 0;
};

// The "Auto" key holds AutoPos for the movable sensor, AutoMea for the fixed one.
void Sensor(SectionBuilder& s, const std::string& prefix, RSens& sens, bool* autoFlag)
{
    // Adds the same set of keys for either sensor. With the prefix PohybSens they run
    // PohybSensUse, PohybSensThick, PohybSensStartX and so on; PohybSensUse is also the beginning
    // of PohybSensUseX, so the names differ only when compared whole. The positive range applies
    // to Vsens alone.
    s.Key(prefix + "Use", R::Bool, &sens.Use)
        .Key(prefix + "Thick", R::RealPlus, &sens.Thick)
        .Axes(prefix + "Start", sens.Start)
        .Axes(prefix + "Use", sens.UsePos)
        .Key(prefix + "Vsens", R::RealPlus, &sens.Vsens)
        .Within(kPositive)
        .Key(prefix + "Tlac", R::Bool, &sens.Tlac)
        .Key(prefix + "Auto", R::Bool, autoFlag);
}

// Adds the sections in a fixed order. The key texts are the names stored in the file and do not
// always match the variables: FreqAdr fills FrekvAdr and ParkAfterOrig fills ParkAferOrig.
// Changing a text turns that line of an existing file into an unknown key, which leaves its
// variable as it was.
std::vector<ParamSection> BuildLayout()
{
    auto& g = RGlob;
    std::vector<ParamSection> file;

    // The numeric choices are bounded at both ends, so a value from a damaged or foreign file
    // cannot select a type or speed outside the known ones.
    file.push_back(SectionBuilder("Communication")
                       .Key("ComType", R::Int, &ComType)
                       .Within({0, 3})
                       .Key("ComPort", R::Int, &ComPort)
                       .Within({1, 255})
                       .Key("Baud", R::Int, &Baud)
                       .Within({0, 8})
                       .Key("AutoSearch", R::Bool, &AutoSearch)
                       .Key("AutoConnect", R::Bool, &AutoConnect)
                       .Key("PackEn", R::Bool, &PackEn)
                       .Key("PackLen", R::Int, &PackLen)
                       .Within({1, 255})  // commands per packet: a packet of none never fills
                       .Key("CheckSum", R::Bool, &CheckSum)
                       .Key("IpAdr", R::Char, &IpAdr)
                       .Key("CntAdr", R::Char, &CntAdr)
                       .Key("FreqAdr", R::Char, &FrekvAdr)
                       .Done());

    file.push_back(SectionBuilder("RefPoint").Axes("RefPoint", g.RefBodGlob, R::RealPlus, R::RealMinus).Done());

    // Gives the sixteen keys Intr0 to Intr15. Their numbers are those that kInput admits for
    // InStartNum and InStopNum, so a change in the number of inputs concerns both places.
    file.push_back(SectionBuilder("Inputs")
                       .Numbered("Intr", R::Intr, 0, 15)
                       .Key("OnIntrUp", R::Bool, &g.OnIntrUp)
                       .Key("IntrAproachDist", R::RealPlus, &g.IntrAproachDist)
                       .Done());

    // The range from 1 belongs to MaxOtacky alone, as Within reaches back only to the latest call;
    // MinOtacky is left to its IntPlus rule.
    file.push_back(SectionBuilder("Spindle")
                       .Key("MinOtacky", R::IntPlus, &Vreteno.MinOtacky)
                       .Key("MaxOtacky", R::IntPlus, &Vreteno.MaxOtacky)
                       .Within({1, kInf})
                       .Key("SpindleStartDwell", R::RealPlus, &Vreteno.StartDwell)
                       .Within(kDwell)
                       .Key("SpindleStopDwell", R::RealPlus, &Vreteno.StopDwell)
                       .Within(kDwell)
                       .Done());
    file.push_back(SectionBuilder("Coolant")
                       .Key("CoolantStartDwell", R::RealPlus, &Chlazeni.StartDwell)
                       .Within(kDwell)
                       .Key("CoolantStopDwell", R::RealPlus, &Chlazeni.StopDwell)
                       .Within(kDwell)
                       .Done());
    // These keys pass 2 for blanks, as the Laserd keys do, where other single keys take the
    // default of 1.
    file.push_back(SectionBuilder("Airblow")
                       .Key("AirblowStartDwell", R::RealPlus, &Ofuk.StartDwell, 2)
                       .Within(kDwell)
                       .Key("AirblowStopDwell", R::RealPlus, &Ofuk.StopDwell, 2)
                       .Within(kDwell)
                       .Done());
    file.push_back(SectionBuilder("Laserd")
                       .Key("LaserStartDwell", R::RealPlus, &Laser.StartDwell, 2)
                       .Within(kDwell)
                       .Key("LaserStopDwell", R::RealPlus, &Laser.StopDwell, 2)
                       .Within(kDwell)
                       .Done());

    // A Within after Axes covers all three axes, so one zero among the Vmax values is enough to
    // break the rule for that axis. StartStop and the RefOrig, RefRetract and RefRetreat groups
    // have only their RealPlus rule. Delay is read as Int and gets its lower bound of 0 from its
    // range.
    file.push_back(SectionBuilder("Mechanics")
                       .Key("Akcelerace", R::RealPlus, &Akcelerace)
                       .Within(kPositive)
                       .Key("AkceleraceG0", R::RealPlus, &AkceleraceG0)
                       .Within(kPositive)
                       .Axes("KrNaMm", KrNaMm)
                       .Within(kStepsPerMm)
                       .Axes("Limit", Limity, R::RealPlus, R::RealMinus)
                       .Axes("Vmax", VMax)
                       .Within(kPositive)
                       .Axes("Vref", VRef)
                       .Within(kPositive)
                       .Axes("UseRefer", g.UseRefer)
                       .Axes("StartStop", VmaxSS)
                       .Axes("RefOrig", RefOrig)
                       .Axes("RefRetract", RefRetract)
                       .Axes("RefRetreat", RefRetreat)
                       .Key("VMaxR1", R::RealPlus, &VmaxR1)
                       .Key("MezniUhel", R::RealPlus, &MezniUhel)
                       .Within({0, 180})
                       .Key("ShortVector", R::RealPlus, &ShortVector)
                       .Key("Delay", R::Int, &VektorDelay)
                       .Within({0, kInf})
                       .Key("DefaultRychloposuv", R::RealPlus, &g.SpolparObr.Rychloposuv)
                       .Within(kPositive)
                       .Done());

    // Colours carry no range of their own. Line widths are whole numbers except MinMaxWidth, which
    // is read as a real, and the opacities run from 0 to 1 with both ends allowed.
    file.push_back(SectionBuilder("View")
                       .Key("BackColor", R::Int, &g.BackColor)
                       .Key("OutLimColor", R::Int, &g.OutLimColor)
                       .Key("PosColor", R::Int, &g.PosColor)
                       .Key("PosColor2", R::Int, &g.PosColor2)
                       .Key("MinMaxColor", R::Int, &g.MinMaxColor)
                       .Key("SymbColor", R::Int, &g.SymbColor)
                       .Key("Lim3DColor", R::Int, &g.Lim3DColor)
                       .Key("LimWidth", R::Int, &g.LimWidth)
                       .Within(kPixels)
                       .Key("WorkFeedWidth", R::Int, &g.WorkFeedWidth)
                       .Within(kPixels)
                       .Key("RapidFeedWidth", R::Int, &g.RapidFeedWidth)
                       .Within(kPixels)
                       .Key("MinMaxWidth", R::RealPlus, &g.MinMaxWidth)
                       .Within(kPixels)
                       .Key("AktToolWidth", R::Int, &g.AktToolWidth)
                       .Within(kPixels)
                       .Key("PosWidth", R::Int, &g.PosWidth)
                       .Within(kPixels)
                       .Key("PosWidth2", R::Int, &g.PosWidth2)
                       .Within(kPixels)
                       .Key("SymbWidth", R::Int, &g.SymbWidth)
                       .Within(kPixels)
                       .Key("PosAlpha", R::RealPlus, &g.PosAlpha)
                       .Within(kOpacity)
                       .Key("PosAlpha2", R::RealPlus, &g.PosAlpha2)
                       .Within(kOpacity)
                       .Key("SymbAlpha", R::RealPlus, &g.SymbAlpha)
                       .Within(kOpacity)
                       .Key("LimAlpha", R::RealPlus, &g.LimAlpha)
                       .Within(kOpacity)
                       .Key("MinMaxAlpha", R::RealPlus, &g.MinmaxAlpha)
                       .Within(kOpacity)
                       .Key("RapidFeedAlpha", R::RealPlus, &g.RapidFeedAlpha)
                       .Within(kOpacity)
                       .Key("WorkFeedAlpha", R::RealPlus, &g.WorkFeedAlpha)
                       .Within(kOpacity)
                       .Key("DrawLim3d", R::Bool, &g.DrawLim3d)
                       .Key("DrawMinMax", R::Bool, &g.DrawMinMax)
                       .Key("DrawRapidFeed", R::Bool, &g.DrawRapidFeed)
                       .Key("DrawSymbols", R::Bool, &g.DrawSymbols)
                       .Key("DrawPos2", R::Bool, &g.Drawpos2)
                       .Key("WheelZoomIn", R::Bool, &g.WheelCheck)
                       .Key("TouchScreen", R::Bool, &g.TouchScreen)
                       .Key("ZoomInRatio", R::RealPlus, &g.ZoominRatio)
                       .Within(kPositive)
                       .Done());

    // The input numbers are limited to 0 to 15 even while InputStart or InputStop is off, because
    // each key is described on its own and knows nothing of its neighbours.
    file.push_back(SectionBuilder("Control")
                       .Key("InputStart", R::Bool, &g.InputStart)
                       .Key("InStartNum", R::Int, &g.InStartNum)
                       .Within(kInput)
                       .Key("InputStop", R::Bool, &g.InputStop)
                       .Key("InStopNum", R::Int, &g.InStopNum)
                       .Within(kInput)
                       .Key("ZmenaPosuvu", R::Int, &ZmenaPosuvu)
                       .Within(kPercent)
                       .Key("ZmenaOtacek", R::Int, &ZmenaOtacek)
                       .Within(kPercent)
                       .Done());

    // Layer numbers start at 1, not 0 as the inputs do, and end at 64, the same span that
    // DefaultLayerColor covers.
    file.push_back(SectionBuilder("LayersColor").Numbered("Layer", R::Layer, 1, 64).Done());

    // A named builder is needed here, because the section is filled over several statements and
    // Sensor works on it by reference. The order of the statements is the order of the keys:
    // PohybSensAskAuto, which exists only for the movable sensor, lands between the two groups.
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

    // Three UseTCPos keys and three for each of 64 tools make 195 entries, from UseTCPosX to
    // PosTool64Z.
    SectionBuilder toolChange("ToolChange");
    toolChange.Axes("UseTCPos", g.Vymena.UseTCPos);
    // The tool number is the index as well, so PosTool must have an element 64, and element 0 has
    // no key in the file.
    for (int n = 1; n <= 64; ++n)
        toolChange.Axes("PosTool" + std::to_string(n), g.Vymena.PosTool[n], R::RealPlus, R::RealMinus);
    file.push_back(toolChange.Done());

    // AutoCloseDelay shares the dwell range and so may be at most 3600 seconds, one hour; 0 is
    // allowed.
    file.push_back(SectionBuilder("System")
                       .Key("AutoReloadData", R::Bool, &g.AutoReloadData)
                       .Key("AutoClose", R::Bool, &g.AutoClose)
                       .Key("AutoCloseDelay", R::RealPlus, &g.AutoCloseDelay)
                       .Within(kDwell)
                       .Key("OnStartRefer", R::Bool, &g.OnStartRefer)
                       .Key("OnStartReferAsk", R::Bool, &g.OnStartReferAsk)
                       .Key("RequireRefMoveOk", R::Bool, &g.RequireRefmoveOk)
                       .Key("AutoSaveCFGchange", R::Bool, &g.AutoSaveCfgChange)
                       .Key("AutoSaveCFGprogend", R::Bool, &g.AutoSaveCFGprogEnd)
                       .Key("CheckUpdates", R::Bool, &g.CheckUpdates)
                       .Done());

    // The panel sizes may be 0 but not negative, up to 10000 pixels. BtnsMod has no range here, so
    // only its Int rule applies.
    file.push_back(SectionBuilder("GUI")
                       .Key("GUIStyle", R::Text, &g.MivoraStyle.Name)
                       .Key("PanelViewIcoOnly", R::Bool, &g.PanelView.IcoOnly)
                       .Key("PanelViewIcoWidth", R::Int, &g.PanelView.IcoWidth)
                       .Within(kPixels)
                       .Key("PanelViewFullWidth", R::Int, &g.PanelView.FullWidth)
                       .Within(kPixels)
                       .Key("PanelMainIcoOnly", R::Bool, &g.PanelMain.IcoOnly)
                       .Key("PanelMainIcoWidth", R::Int, &g.PanelMain.IcoWidth)
                       .Within(kPixels)
                       .Key("PanelMainFullWidth", R::Int, &g.PanelMain.FullWidth)
                       .Within(kPixels)
                       .Key("PanelTopHeight", R::Int, &g.PanelTopHeight)
                       .Within(kPixels)
                       .Key("PanelPosheight", R::Int, &g.PanelPosHeight)
                       .Within(kPixels)
                       .Key("PanelBtnsHeight", R::Int, &g.PanelBtnsHeight)
                       .Within(kPixels)
                       .Key("BtnsMod", R::Int, &g.PanelBtnsMod)
                       .Done());

    // Limits and timer intervals use kMillis and start at 1, while ErrSleep, PosInterval and
    // PosSleep use kPause and may be 0. Both end at 600000 ms, ten minutes. ErrAtempts may be 0 as
    // well. The upper bound of ToolChangeTime, 86400 seconds, is 24 times 3600, one day.
    file.push_back(SectionBuilder("Other")
                       .Key("TimeLimitH", R::Int, &g.TimeLimitH)
                       .Within(kMillis)
                       .Key("TimeLimitX", R::Int, &g.TimeLimitX)
                       .Within(kMillis)
                       .Key("TimeLimitP", R::Int, &g.TimeLimitP)
                       .Within(kMillis)
                       .Key("TimeLimitCmd", R::Int, &g.TimeLimitCmd)
                       .Within(kMillis)
                       .Key("ErrAtempts", R::Int, &g.ErrAtempts)
                       .Within({0, 100})
                       .Key("ErrSleep", R::Int, &g.ErrSleep)
                       .Within(kPause)
                       .Key("PosInterval", R::Int, &g.PosInterval)
                       .Within(kPause)
                       .Key("PosSleep", R::Int, &g.PosSleep)
                       .Within(kPause)
                       .Key("MaxSysLogCount", R::Int, &g.MaxSysLogCount)
                       .Within({1, 1000000})
                       .Key("InputFilter", R::RealPlus, &g.InputFiltr)
                       .Key("MinMaxVisibleOnly", R::Bool, &g.MinMaxVisibleOnly)
                       .Key("MaxPortNum", R::Int, &g.MaxPortNum)
                       .Within({1, 255})
                       .Key("ViewSegmentLength", R::Int, &g.ViewSegmentLength)
                       .Within({1, kInf})
                       .Key("OsOut", R::RealPlus, &OsOut)
                       .Within(kChordTolerance)
                       .Key("GLOsOut", R::RealPlus, &g.ViewOsOut)
                       .Within(kChordTolerance)
                       .Key("StatTimInterval", R::Int, &g.StatTimInterval)
                       .Within(kMillis)
                       .Key("PosTimInterval", R::Int, &g.PosTimInterval)
                       .Within(kMillis)
                       .Key("ZoomTimInterval", R::Int, &g.ZoomTimInterval)
                       .Within(kMillis)
                       .Key("PUpdtTimInterval", R::Int, &g.PUpdtTimInterval)
                       .Within(kMillis)
                       .Key("IntTimInterval", R::Int, &g.IntTimInterval)
                       .Within(kMillis)
                       .Key("ErrTimInterval", R::Int, &g.ErrTimInterval)
                       .Within(kMillis)
                       .Key("CycleTimInterval", R::Int, &g.CycleTiminterval)
                       .Within(kMillis)
                       .Key("DumpFiles", R::Bool, &DumpFiles)
                       .Key("UpdateUrl", R::Text, &UpdateUrl)
                       .Key("ToolChangeTime", R::RealPlus, &ToolChangeTime)
                       .Within({0, 86400})
                       .Done());
    return file;
}

}  // namespace

// Returns a reference to the one shared table, which callers can read but not change and which
// stays valid until the program ends.
const std::vector<ParamSection>& ParamFileLayout()
{
    // The language builds a local static once, on the first call, even when two threads arrive
    // together. Only addresses are taken at that moment, so it does not matter whether the
    // settings already hold their defaults or loaded values.
    static const std::vector<ParamSection> layout = BuildLayout();
    return layout;
}

}  // namespace mivora
