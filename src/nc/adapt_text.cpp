#include "nc/adapt_text.h"

#include <cmath>
#include <cstdio>

namespace mivora {
namespace {

constexpr double kInch = 25.4;

bool Is(double value, double code)
{
    return std::fabs(value - code) < 1e-9;
}

// Six decimals at most, trailing zeros dropped.
std::string Number(double value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string RapidText(const std::array<double, 3>& p)
{
    return "G0 X" + Number(p[0]) + " Y" + Number(p[1]) + " Z" + Number(p[2]);
}

// Words the adapted line leaves out: units and G54 (the adapted text is in millimetres, at
// the station's origin), and the rapid words that the completed first rapid replaces.
bool Dropped(const SourceWord& w, const LinePlan& plan)
{
    const bool axis = w.Letter == 'X' || w.Letter == 'Y' || w.Letter == 'Z';
    const bool rapid = w.Letter == 'G' && Is(w.Value, 0);
    if (w.Letter == 'G' && (Is(w.Value, 20) || Is(w.Value, 21) || Is(w.Value, 54)))
        return true;
    if (plan.DropFeedWord && w.Letter == 'G' && Is(w.Value, 1))
        return true;
    return (plan.DropAxes || plan.CompleteRapid) && (axis || rapid);
}

std::string LineText(const SourceLine& line, const LinePlan& plan)
{
    if (line.TapeMark)
        return ";" + line.Raw;
    if (line.Words.empty())
        return line.Raw;
    const bool g83 = line.HasCode('G', 83);
    std::string out = plan.MotionPrefix + plan.CyclePrefix;
    bool rapidWritten = !plan.CompleteRapid;
    for (const SourceWord& w : line.Words) {
        if (w.Letter != 'N' && !rapidWritten) {
            out += RapidText(*plan.CompleteRapid) + " ";
            rapidWritten = true;
        }
        if (Dropped(w, plan))
            continue;
        // M2 ends the program where the dialect knows only M30.
        out += (w.Letter == 'M' && Is(w.Value, 2) ? "M30" : AdaptedWord(w, plan.Inch, g83)) + " ";
    }
    if (!rapidWritten)
        out += RapidText(*plan.CompleteRapid) + " ";
    out += line.Comment;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

}  // namespace

std::string AdaptedWord(const SourceWord& w, bool inch, bool g83)
{
    const std::string letter(1, w.Letter);
    switch (w.Letter) {
        case 'X':
        case 'Y':
        case 'Z':
        case 'I':
        case 'J':
        case 'K':
        case 'R':
            return inch ? letter + Number(w.Value * kInch) : letter + w.Number;
        case 'Q':
            return inch && g83 ? letter + Number(w.Value * kInch) : letter + w.Number;
        case 'F':
            return letter + Number(w.Value * (inch ? kInch : 1.0) / 60.0);
        default:
            return letter + w.Number;
    }
}

std::string AdaptedText(const AdaptResult& result, const std::vector<SourceLine>& lines,
                        const std::vector<LinePlan>& plans)
{
    std::string text;
    // On a G90 line (which changes nothing) each statement becomes a record: the listing and
    // the dumps show it.
    for (const std::string& line : result.AssumptionLines())
        text += "G90 " + line + "\n";
    for (const Assumption a : result.Assumptions)
        if (a == Assumption::ArcRelative)
            text += "G91.1\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (plans[i].InsertTool)
            text += "T" + std::to_string(result.Tool) + "\n";
        if (plans[i].InsertRapid)
            text += RapidText(*plans[i].InsertRapid) + "\n";
        text += LineText(lines[i], plans[i]) + "\n";
    }
    return text;
}

}  // namespace mivora
