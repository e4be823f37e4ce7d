#include "nc/adapt_program.h"

#include <array>
#include <cmath>
#include <optional>

#include "nc/adapt_arcs.h"
#include "nc/adapt_constructs.h"
#include "nc/adapt_line.h"
#include "nc/adapt_text.h"

namespace mivora {
namespace {

constexpr double kInch = 25.4;
constexpr char kAxis[3] = {'X', 'Y', 'Z'};

using Point = std::array<std::optional<double>, 3>;

bool Known(const Point& p)
{
    return p[0] && p[1] && p[2];
}

// A G0 without coordinates moves nowhere, but the dialect makes a rapid record of it, which
// counts as the first rapid after a tool word.
enum class Move { None, EmptyRapid, Rapid, Feed, Arc, Cycle };

// The walk over the program: what each line does, as the station would run it once adapted.
class Adapter {
public:
    Adapter(std::string_view text, const AdaptOptions& options) : options_(options)
    {
        result_.Tool = options.Tool;
        for (const std::string_view raw : TextLines(text))
            raws_.push_back(raw);
    }

private:
    bool Refuse(const std::string& construct, int line, const std::string& why)
    {
        result_.Construct = construct;
        result_.Line = line;
        result_.Message =
            "Program nelze přizpůsobit: řádek " + std::to_string(line) + ": " + construct + " – " + why + ".";
        return false;
    }

    bool Split()
    {
        lines_.resize(raws_.size());
        plans_.resize(raws_.size());
        for (size_t i = 0; i < raws_.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            // Words before a fault of the line are refused first: the line is read left to right.
            const auto splitFault = SplitLine(raws_[i], number, lines_[i]);
            if (const auto fault = RefusedConstruct(lines_[i], options_.Config))
                return Refuse(fault->Construct, number, fault->Why);
            if (splitFault)
                return Refuse(splitFault->Construct, number, SplitFaultWhy(splitFault->Construct));
            hasTool_ = hasTool_ || lines_[i].Has('T');
            if (lines_[i].HasCode('G', 54))
                Assume(Assumption::G54);
            if (lines_[i].HasCode('G', 90.1) || lines_[i].HasCode('G', 91.1))
                centreModeGiven_ = true;
            if (lines_[i].Has('F'))
                hasFeed_ = true;
        }
        return true;
    }

    void Assume(Assumption a)
    {
        for (const Assumption have : result_.Assumptions)
            if (have == a)
                return;
        result_.Assumptions.push_back(a);
    }

    Move MoveOf(const SourceLine& line)
    {
        bool axes = line.Has('X') || line.Has('Y') || line.Has('Z');
        for (const SourceWord& w : line.Words) {
            if (w.Letter != 'G')
                continue;
            for (int g = 0; g <= 3; ++g)
                if (std::fabs(w.Value - g) < 1e-9)
                    modal_ = g;
            if (w.Value >= 80.5 && w.Value < 89.5)
                modal_ = static_cast<int>(std::lround(w.Value));
            if (std::fabs(w.Value - 80) < 1e-9)
                modal_ = 0;
        }
        if (modal_ == 2 || modal_ == 3) {
            const bool explicitArc = line.HasCode('G', 2) || line.HasCode('G', 3);
            return explicitArc || axes || line.Has('I') || line.Has('J') || line.Has('K') ? Move::Arc : Move::None;
        }
        if (!axes)
            return line.HasCode('G', 0) ? Move::EmptyRapid : Move::None;
        if (modal_ >= 81)
            return Move::Cycle;
        return modal_ == 0 ? Move::Rapid : Move::Feed;
    }

    // The end point of a move in millimetres: words absolute, or added under G91.
    Point EndOf(const SourceLine& line, bool keepZ) const
    {
        Point end = pos_;
        const double scale = inch_ ? kInch : 1.0;
        for (int a = 0; a < 3; ++a) {
            const SourceWord* w = line.Find(kAxis[a]);
            if (!w || (keepZ && a == 2))
                continue;
            if (incremental_)
                end[a] = end[a] ? std::optional(*end[a] + w->Value * scale) : std::nullopt;
            else
                end[a] = w->Value * scale;
        }
        return end;
    }

    bool Walk()
    {
        for (size_t i = 0; i < lines_.size(); ++i) {
            const SourceLine& line = lines_[i];
            if (line.HasCode('G', 20)) {
                if (mmLine_)
                    return Refuse("G20 G21", line.Number, "program míchá palce (G20) a milimetry (G21)");
                inch_ = true;
                inchLine_ = line.Number;
                Assume(Assumption::Inch);
            }
            if (line.HasCode('G', 21)) {
                if (inchLine_)
                    return Refuse("G20 G21", line.Number, "program míchá palce (G20) a milimetry (G21)");
                mmLine_ = line.Number;
            }
            plans_[i].Inch = inch_;
            for (const int plane : {17, 18, 19})
                if (line.HasCode('G', plane))
                    plane_ = plane;
            if (line.HasCode('G', 90))
                incremental_ = false;
            if (line.HasCode('G', 91)) {
                incremental_ = true;
                g91Line_ = line.Number;
            }
            if (line.Has('T')) {
                if (!EndFirstMoves(static_cast<int>(i)))
                    return false;
                if (!toolSeen_ && firstMotionLine_)
                    return Refuse("tool_after_motion", line.Number,
                                  "slovo nástroje až po pohybech, které tak nepatří žádnému nástroji (pohyb na řádku " +
                                      std::to_string(firstMotionLine_) + ")");
                toolSeen_ = true;
                awaitingCut_ = true;
                firstRapidStart_ = pos_;
            }
            if (SwitchesOutput(line) && !hasTool_ && !toolInserted_)
                InsertTool(static_cast<int>(i));
            if (line.HasCode('M', 3) || line.HasCode('M', options_.Config.LaserOn))
                spindleOn_ = true;
            const Move move = MoveOf(line);
            // The dialect takes any G0 or G1 word, even one that moves nowhere, as a motion
            // that needs a tool.
            if (move != Move::None || line.HasCode('G', 0) || line.HasCode('G', 1)) {
                if (!hasTool_ && !toolInserted_)
                    InsertTool(static_cast<int>(i));
                if (!firstMotionLine_)
                    firstMotionLine_ = line.Number;
            }
            if (move == Move::None) {
                // A G1 that moves nowhere would be the tool's first move, and incomplete.
                if (awaitingCut_ && line.HasCode('G', 1))
                    plans_[i].DropFeedWord = true;
                continue;
            }
            if (move == Move::Rapid || move == Move::EmptyRapid) {
                if (awaitingCut_) {
                    rapids_.push_back(static_cast<int>(i));
                    if (incremental_ && !rapidG91Line_)
                        rapidG91Line_ = g91Line_;
                }
                pos_ = EndOf(line, false);
                NoteZ();
                continue;
            }
            // A cut.
            if (awaitingCut_ && !EndFirstMoves(static_cast<int>(i)))
                return false;
            if (!cutSeen_ && !spindleOn_)
                spindleMissingLine_ = line.Number;
            cutSeen_ = true;
            if (move == Move::Arc && !ReadArc(line))
                return false;
            if (move == Move::Cycle)
                PlanCycle(static_cast<int>(i));
            pos_ = EndOf(line, move == Move::Cycle);
            NoteZ();
        }
        return EndFirstMoves(static_cast<int>(lines_.size()));
    }

    bool SwitchesOutput(const SourceLine& line) const
    {
        const RConfig& c = options_.Config;
        for (const int m : {3, 5, 7, 8, 9, c.LaserOn, c.LaserOff, c.OfukOn, c.OfukOff})
            if (line.HasCode('M', m))
                return true;
        return false;
    }

    void InsertTool(int index)
    {
        plans_[index].InsertTool = true;
        toolInserted_ = true;
        toolSeen_ = true;
        awaitingCut_ = true;
        firstRapidStart_ = pos_;
        Assume(Assumption::Tool);
    }

    void NoteZ()
    {
        if (pos_[2] && (!zMax_ || *pos_[2] > *zMax_))
            zMax_ = pos_[2];
    }

    // A tool's first moves end at its first cut (cutIndex), the next tool word or the end:
    // its first rapid must reach a point the program defines. Missing Z is the program's own
    // clearance, the highest Z it reaches, which is known only once the walk is over.
    bool EndFirstMoves(int cutIndex)
    {
        if (!awaitingCut_)
            return true;
        awaitingCut_ = false;
        pending_.push_back({rapids_, cutIndex, rapidG91Line_ ? rapidG91Line_ : (incremental_ ? g91Line_ : 0), modal_,
                            firstRapidStart_});
        rapids_.clear();
        rapidG91Line_ = 0;
        return true;
    }

    void PlanCycle(int index)
    {
        const SourceLine& line = lines_[index];
        const bool explicitCycle = [&] {
            for (const SourceWord& w : line.Words)
                if (w.Letter == 'G' && w.Value > 80.5 && w.Value < 89.5)
                    return true;
            return false;
        }();
        if (explicitCycle) {
            cycleWords_.clear();
            for (const SourceWord& w : line.Words)
                if ((w.Letter == 'G' && w.Value > 80.5) || w.Letter == 'Z' || w.Letter == 'R' || w.Letter == 'Q' ||
                    w.Letter == 'P')
                    cycleWords_.push_back(w);
            return;
        }
        // A hole of a modal cycle: the dialect would move there at rapid and drill nothing.
        std::string prefix;
        const bool inch = plans_[index].Inch;
        const bool g83 = [&] {
            for (const SourceWord& w : cycleWords_)
                if (w.Letter == 'G' && std::fabs(w.Value - 83) < 1e-9)
                    return true;
            return false;
        }();
        for (const SourceWord& w : cycleWords_)
            if (!line.Has(w.Letter))
                prefix += AdaptedWord(w, inch, g83) + " ";
        plans_[index].CyclePrefix = prefix;
    }

    bool ReadArc(const SourceLine& line)
    {
        if (line.Has('R') || !Known(pos_))
            return true;
        const Point endPoint = EndOf(line, false);
        if (!Known(endPoint) || incremental_)
            return true;  // under G91 the dialect reads centres from the start too
        const double scale = inch_ ? kInch : 1.0;
        const std::array<double, 3> s{*pos_[0], *pos_[1], *pos_[2]};
        const std::array<double, 3> e{*endPoint[0], *endPoint[1], *endPoint[2]};
        std::array<double, 3> words{};
        std::array<bool, 3> given{};
        const char centre[3] = {'I', 'J', 'K'};
        for (int a = 0; a < 3; ++a) {
            if (const SourceWord* w = line.Find(centre[a])) {
                words[a] = w->Value * scale;
                given[a] = true;
            }
        }
        arcs_.Add(line.Number, plane_, s, e, words, given);
        return true;
    }

    bool DecideArcs()
    {
        if (centreModeGiven_)
            return true;  // the file says how it reads them: the dialect follows G90.1 and G91.1
        const ArcCentreVotes::Decision d = arcs_.Decide();
        if (d.How == ArcCentreVotes::Reading::Refused)
            return Refuse("arc", d.Line, d.Why);
        if (d.How == ArcCentreVotes::Reading::Relative)
            Assume(Assumption::ArcRelative);
        return true;
    }

    struct FirstMoves {
        std::vector<int> Rapids;
        int Cut = 0;  // index of the first cut, or past the end
        int IncrementalLine = 0;
        int CutMotion = 1;  // the modal motion of the cut
        Point Start;        // where the program left the tool at its tool word
    };

    // Completes the first rapid of each tool, now that the program's highest Z is known.
    bool PlanFirstMoves()
    {
        for (const FirstMoves& f : pending_) {
            if (f.Rapids.empty() && f.Cut >= static_cast<int>(lines_.size()))
                continue;  // no motion after the tool word
            if (!f.Rapids.empty()) {
                const SourceLine& first = lines_[f.Rapids.front()];
                if (first.Has('X') && first.Has('Y') && first.Has('Z'))
                    continue;
            }
            if (f.IncrementalLine)
                return Refuse("G91", f.IncrementalLine,
                              "pohyby před prvním řezem jsou přírůstkové, výchozí bod nelze určit");
            if (!CompleteFirstRapid(f))
                return false;
            Assume(Assumption::FirstRapid);
        }
        return true;
    }

    bool CompleteFirstRapid(const FirstMoves& f)
    {
        const int refuseLine =
            f.Cut < static_cast<int>(lines_.size()) ? lines_[f.Cut].Number : lines_[f.Rapids.front()].Number;
        // The rapids before the cut, merged up to the one that makes the point complete. X and
        // Y may be where the program left the tool, but the height after a tool change is the
        // rapids' own or the program's clearance.
        Point start = f.Start;
        start[2].reset();
        Point p = start;
        size_t last = f.Rapids.size();
        {
            Point walk = start;
            for (size_t k = 0; k < f.Rapids.size(); ++k) {
                for (int a = 0; a < 3; ++a)
                    if (const SourceWord* w = lines_[f.Rapids[k]].Find(kAxis[a]))
                        walk[a] = w->Value * (plans_[f.Rapids[k]].Inch ? kInch : 1.0);
                if (Known(walk) && last == f.Rapids.size()) {
                    last = k;
                    p = walk;
                }
            }
            if (last == f.Rapids.size()) {
                p = walk;
                last = f.Rapids.empty() ? 0 : f.Rapids.size() - 1;
            }
        }
        if (!p[0] || !p[1])
            return Refuse("start", refuseLine, "výchozí bod prvního řezu není v programu určen");
        if (!p[2]) {
            if (!zMax_)
                return Refuse("start", refuseLine, "program nikde neurčuje výšku Z, výchozí bod nelze určit");
            p[2] = zMax_;
        }
        const std::array<double, 3> point{*p[0], *p[1], *p[2]};
        if (f.Rapids.empty()) {
            plans_[f.Cut].InsertRapid = point;
            const SourceLine& cut = lines_[f.Cut];
            bool explicitMotion = false;
            for (const int g : {1, 2, 3})
                explicitMotion = explicitMotion || cut.HasCode('G', g);
            for (const SourceWord& w : cut.Words)
                explicitMotion = explicitMotion || (w.Letter == 'G' && w.Value > 80.5 && w.Value < 89.5);
            if (!explicitMotion && f.CutMotion <= 3)
                plans_[f.Cut].MotionPrefix = "G" + std::to_string(f.CutMotion) + " ";
            return true;
        }
        plans_[f.Rapids.front()].CompleteRapid = point;
        for (size_t k = 1; k <= last && k < f.Rapids.size(); ++k)
            plans_[f.Rapids[k]].DropAxes = true;
        return true;
    }

    bool Finish()
    {
        if (!PlanFirstMoves())
            return false;
        if (spindleMissingLine_)
            return Refuse("spindle", spindleMissingLine_, "program nezapíná vřeteno (M3) před prvním řezem");
        if (hasFeed_)
            Assume(Assumption::FeedPerMinute);
        SortAssumptions();
        return true;
    }

    void SortAssumptions()
    {
        std::vector<Assumption> sorted;
        for (const Assumption a : {Assumption::G54, Assumption::Inch, Assumption::Tool, Assumption::FirstRapid,
                                   Assumption::ArcRelative, Assumption::FeedPerMinute})
            for (const Assumption have : result_.Assumptions)
                if (have == a)
                    sorted.push_back(a);
        result_.Assumptions = sorted;
    }

public:
    AdaptResult Adapt()
    {
        if (!Split() || !Walk() || !Finish() || !DecideArcs())
            return result_;
        if (result_.Assumptions.empty()) {
            Refuse("none", 1, "program nepoužívá žádnou konvenci, kterou by stanice uměla přizpůsobit");
            return result_;
        }
        SortAssumptions();
        result_.Text = AdaptedText(result_, lines_, plans_);
        result_.Adapted = true;
        return result_;
    }

private:
    const AdaptOptions& options_;
    AdaptResult result_;
    std::vector<std::string_view> raws_;
    std::vector<SourceLine> lines_;
    std::vector<LinePlan> plans_;

    bool hasTool_ = false;
    bool hasFeed_ = false;
    bool centreModeGiven_ = false;
    bool toolSeen_ = false;
    bool toolInserted_ = false;
    bool awaitingCut_ = false;
    bool cutSeen_ = false;
    bool spindleOn_ = false;
    bool inch_ = false;
    bool incremental_ = false;
    int inchLine_ = 0;
    int mmLine_ = 0;
    int plane_ = 17;
    int modal_ = 1;  // the dialect starts in feed motion
    int spindleMissingLine_ = 0;
    int firstMotionLine_ = 0;
    int rapidG91Line_ = 0;
    int g91Line_ = 0;
    Point pos_;
    Point firstRapidStart_;
    std::optional<double> zMax_;
    std::vector<int> rapids_;
    std::vector<FirstMoves> pending_;
    ArcCentreVotes arcs_;
    std::vector<SourceWord> cycleWords_;
};

}  // namespace

const char* AssumptionKey(Assumption a)
{
    switch (a) {
        case Assumption::G54:
            return "g54";
        case Assumption::Inch:
            return "inch";
        case Assumption::Tool:
            return "tool";
        case Assumption::FirstRapid:
            return "first_rapid";
        case Assumption::ArcRelative:
            return "arc_relative";
        case Assumption::FeedPerMinute:
            return "feed_mm_min";
    }
    return "";
}

std::string AssumptionText(Assumption a, int32_t tool)
{
    switch (a) {
        case Assumption::G54:
            return "G54 je nulový bod stanice";
        case Assumption::Inch:
            return "program je v palcích (G20): souřadnice, I, J, K, R a Q cyklu G83 násobeny 25,4";
        case Assumption::Tool:
            return "program nemá slovo nástroje: před první pohyb vložen nástroj T" + std::to_string(tool) +
                   ", měří se jako každý nástroj";
        case Assumption::FirstRapid:
            return "neúplný první rychloposuv po výměně nástroje doplněn z následujících rychloposuvů, chybějící Z "
                   "je nejvyšší Z programu";
        case Assumption::ArcRelative:
            return "středy oblouků I, J, K jsou vůči začátku oblouku (jako G91.1)";
        case Assumption::FeedPerMinute:
            return "posuvy F jsou v mm/min (při G20 v palcích/min), převedeny na mm/s";
    }
    return "";
}

std::vector<std::string> AdaptResult::AssumptionLines() const
{
    std::vector<std::string> lines;
    for (const Assumption a : Assumptions)
        lines.push_back(std::string(";Přizpůsobeno [") + AssumptionKey(a) + "]: " + AssumptionText(a, Tool));
    return lines;
}

std::string AdaptResult::Keys() const
{
    std::string keys;
    for (const Assumption a : Assumptions)
        keys += (keys.empty() ? "" : ",") + std::string(AssumptionKey(a));
    return keys;
}

AdaptResult AdaptProgram(std::string_view text, const AdaptOptions& options)
{
    return Adapter(text, options).Adapt();
}

uint64_t AdaptedTextHash(std::string_view text)
{
    uint64_t hash = 1469598103934665603ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

}  // namespace mivora
