#pragma once
// The state and steps of one parser pass (internal to the parser).
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "nc/axes.h"
#include "nc/parser.h"
#include "nc/word_line.h"

namespace mivora {

// The code word a step recognised ("G1", "M3", "T2", ...) and whether coordinates were
// appended to it. Only its emptiness and whether it is exactly "G1" decide anything.
struct StepText {
    char Code[4] = {};
    int Length = 0;
    bool Coordinates = false;

    void SetCode(std::string_view code);
    bool Empty() const { return Length == 0 && !Coordinates; }
    bool IsPlainG1() const { return !Coordinates && std::string_view(Code, Length) == "G1"; }
    void Clear() { *this = StepText{}; }
};

// A record on its way into the data, with the comment it takes.
struct WorkRecord {
    RGcodeLine Line;
    std::string_view Comment;

    bool Empty() const { return IsEmptyRecord(Line) && Comment.empty(); }
};

// The words of a simple line (see ParseSimpleLine), split once.
struct SimpleLine {
    uint32_t Present = 0;  // bit n: a word with letter 'A' + n
    int8_t GCode = -1;     // its motion G word: 0..3, -1 when it has none
    int8_t GLength = 0;
    char GWord[3] = {};  // that word in upper case as written ("G1", "G01")
    double Value[7];     // of the words X, Y, Z, I, J, K, R (see Slot)

    std::string_view GText() const { return {GWord, static_cast<size_t>(GLength)}; }

    bool Has(char letter) const { return Present >> (letter - 'A') & 1u; }
    // Where the value of a word with one of the letters X, Y, Z, I, J, K, R is kept.
    static int Slot(char letter)
    {
        switch (letter) {
            case 'X':
            case 'Y':
            case 'Z':
                return letter - 'X';
            case 'I':
            case 'J':
            case 'K':
                return 3 + letter - 'I';
            default:
                return 6;
        }
    }
};

// A line of the text as the scan before the pass leaves it: simple lines come split.
struct ScannedLine {
    const char* Text;
    uint32_t Length;
    bool Simple;
    SimpleLine Words;

    std::string_view Raw() const { return {Text, Length}; }
};

// Splits a simple line (see ParseSimpleLine); false for every other line.
bool SplitSimpleLine(std::string_view line, SimpleLine& words);

class ParserPass {
public:
    ParserPass(ParseContext& ctx, TGcodeData* data, RecordBuffer* records = nullptr);
    int64_t Run(const NcText& text);

private:
    enum class GResult { Continue, Done, Failed };
    enum class CycleKind { G81, G82, G83, G85, G89 };
    // How I, J, K are read: by the dialect's rule (as the coordinates), or as G90.1 and
    // G91.1 say (absolute, or relative to the arc's start).
    enum class CentreMode { Dialect, Absolute, Relative };

    // The next line; false once the pass has to stop (a fault or a cancel).
    bool ParseLine(const ScannedLine& line, int64_t lineCount, std::atomic<float>& progress, float procento);
    bool PrepareLine(std::string_view raw);
    void TakeArcCentreModes();
    bool CheckUnits();
    bool ParseSimpleLine(const SimpleLine& words);
    WorkRecord ParseGcodeStep();
    void FlushMergedMove();
    // feedWord: the line holds "G1" or "G01"; coordinates: it holds X, Y or Z.
    void FlushMergedMove(bool feedWord, bool coordinates);
    bool StepTool(WorkRecord& w, StepText& st);
    bool StepFeed(WorkRecord& w, StepText& st);
    bool StepSpindle(WorkRecord& w, StepText& st);
    bool StepMCode(WorkRecord& w, StepText& st);
    GResult StepGCode(WorkRecord& w, StepText& st);
    bool Motion(WorkRecord& w, StepText& st);
    GResult Arc(WorkRecord& w, StepText& st);
    GResult Cycle(CycleKind kind);

    // Cycle parts.
    bool CycleStart(CycleKind kind, RGcodeLine& positioning);
    void CycleDrill(CycleKind kind, RGcodeLine w);
    void CycleBore(CycleKind kind);
    void CyclePeck();
    void CycleEnd(RGcodeLine retract, int32_t modalCode);
    bool DepthDiffers() const;

    // A word of a motion or an arc: from the line, or from the simple line's words.
    bool TakeWord(char letter, double& value);
    // A coordinate word of axis (0 x, 1 y, 2 z) scaled, relative to Current when incremental.
    bool ReadAxis(char letter, int axis, float& target);
    bool ReadScaled(char letter, double factor, double& value);
    bool ReadCentre(char letter, int axis, float& centre);
    bool ArcFits(double radius, double endOffCircle);
    bool RadiusArcFits(double r);
    bool CentreArcFits();
    bool ArcChordsFit(const Osy& start, const Osy& end);
    // False, with the load failed naming the line, when a number of p is out of a float's
    // range (given so, or reached by scaling or incremental steps).
    bool NumbersFit(const Osy& p);
    bool NumbersFit(const RGcodeLine& r);
    void RefuseNumbers();
    void Fail(int32_t code, int32_t tmp, const std::string& log);
    void FailMissingAxis(int axis);
    // An error whose message names the file line being parsed.
    void FailAtLine(int32_t code, const std::string& log);
    void AddRecord(const RGcodeLine& r, std::string_view comment);
    std::string_view TakeComment();

    ParseContext& ctx_;
    const ParserSettings& s_;
    TGcodeData* data_;
    RecordBuffer* records_;  // the counting pass keeps its records here when given
    WordLine line_;
    const SimpleLine* simple_ = nullptr;  // set while a simple line is parsed
    bool failed_ = false;

    Osy Current;
    Osy LastEmitted;
    Osy Target;
    Osy ArcEnd;
    Osy ArcCentre;
    RGcodeLine Modal;
    bool Incremental = false;
    CentreMode Centres = CentreMode::Dialect;
    bool ArcClockwise = false;
    bool FirstMoveAfterTool = true;
    bool ToolSeen = false;
    int32_t CurrentTool = 0;
    bool ProgramEnded = false;
    double DepthMemory = 0;
    double PeckStep = 0;
    bool PeckStepSet = false;
    double DwellTime = 0;
    std::string_view LineComment;
    float ZTravel = 0;
    int64_t count_ = 0;
    int64_t lineNumber_ = 0;  // of the line being parsed, from 1
};

// The steps' word reading and record storing, inline: they run for every word of every line.

inline bool ParserPass::TakeWord(char letter, double& value)
{
    if (!simple_)
        return ReadWordValue(letter, line_, value);
    if (!simple_->Has(letter))
        return false;
    value = simple_->Value[SimpleLine::Slot(letter)];
    return true;
}

inline bool ParserPass::ReadScaled(char letter, double factor, double& value)
{
    if (!TakeWord(letter, value))
        return false;
    value *= factor;
    return true;
}

inline bool ParserPass::ReadAxis(char letter, int axis, float& target)
{
    double v;
    if (!ReadScaled(letter, s_.Config.NasobitelSouradnic, v))
        return false;
    target = static_cast<float>(Incremental ? static_cast<double>(Axis(Current, axis)) + v : v);
    return true;
}

inline bool ParserPass::ReadCentre(char letter, int axis, float& centre)
{
    double v;
    if (!ReadScaled(letter, s_.Config.NasobitelSouradnic, v))
        return false;
    const bool relative = Centres == CentreMode::Dialect ? Incremental : Centres == CentreMode::Relative;
    centre = static_cast<float>(relative ? static_cast<double>(Axis(Current, axis)) + v : v);
    return true;
}

inline bool ParserPass::NumbersFit(const Osy& p)
{
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) [[likely]]
        return true;
    RefuseNumbers();
    return false;
}

inline bool ParserPass::NumbersFit(const RGcodeLine& r)
{
    if (std::isfinite(r.F)) [[likely]]
        return NumbersFit(r.XYZ) && NumbersFit(r.IJK);
    RefuseNumbers();
    return false;
}

inline void ParserPass::AddRecord(const RGcodeLine& r, std::string_view comment)
{
    if (!NumbersFit(r))
        return;
    if (data_)
        data_->Append(r, comment);
    else if (records_)
        records_->Append(r, comment);
    ++count_;
}

}  // namespace mivora
