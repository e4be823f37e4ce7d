#include "nc/parser.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/event_log.h"
#include "core/geometry.h"
#include "core/machine_state.h"
#include "core/message_texts.h"
#include "nc/axes.h"
#include "nc/parallel_pieces.h"
#include "nc/parser_pass.h"

namespace mivora {
namespace {

// Halves go to the even neighbour; values beyond the 32-bit range saturate.
int32_t RoundToInt(double value)
{
    const double r = std::nearbyint(value);
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

constexpr int kProgressEvery = 1024;  // lines between two progress updates

// The G words of the line as it stands.
class GWords {
public:
    explicit GWords(const WordLine& line) : line_(line), positions_(line.GPositions()) {}

    // First "G" followed by d1 (and d2 when given).
    int Find(char d1, char d2 = 0) const
    {
        for (const int p : positions_)
            if (line_[p + 1] == d1 && (d2 == 0 || line_[p + 2] == d2))
                return p;
        return -1;
    }

private:
    const WordLine& line_;
    std::span<const int16_t> positions_;
};

}  // namespace

ParserSettings ParserSettings::FromMachine()
{
    ParserSettings s;
    s.RefBodGlob = RGlob.RefBodGlob;
    s.InputFiltr = RGlob.InputFiltr;
    s.AproachDist = RGlob.SpolparObr.AproachDist;
    s.ChordTolerance = OsOut;
    s.Config = mivora::Config;
    s.CycleName = mivora::CycleName;
    return s;
}

void StepText::SetCode(std::string_view code)
{
    Length = static_cast<int>(std::min(code.size(), sizeof Code));
    std::copy_n(code.begin(), Length, Code);
}

ParserPass::ParserPass(ParseContext& ctx, TGcodeData* data, RecordBuffer* records)
    : ctx_(ctx), s_(ctx.Settings), data_(data), records_(records)
{
    // The parser starts at machine zero expressed in work coordinates.
    Current = Osy{-s_.RefBodGlob.x, -s_.RefBodGlob.y, -s_.RefBodGlob.z};
    LastEmitted = Current;
    Target = Current;
    ArcEnd = Current;
    ArcCentre = Current;
    Modal.CType = kCtG;
    Modal.Code = 1;
    ctx_.Aplane = 1;
}

int64_t ParseGcode(ParseContext& ctx, const NcText& text, TGcodeData* data)
{
    return ParserPass(ctx, data).Run(text);
}

int64_t ParseGcode(ParseContext& ctx, const NcText& text, RecordBuffer& records)
{
    return ParserPass(ctx, nullptr, &records).Run(text);
}

namespace {

constexpr size_t kScanPiece = 64 * 1024;  // bytes of text split by one scan task

// Where piece k of the text starts: the line start at or after k * kScanPiece.
size_t PieceStart(std::string_view text, size_t k)
{
    const size_t at = k * kScanPiece;
    if (at == 0 || at >= text.size())
        return std::min(at, text.size());
    const size_t lf = text.find('\n', at - 1);
    return lf == std::string_view::npos ? text.size() : lf + 1;
}

// The lines of piece k, simple ones split into their words.
void ScanPiece(std::string_view text, size_t k, std::vector<ScannedLine>& lines, bool split)
{
    lines.clear();
    const size_t start = PieceStart(text, k);
    NcText::Reader reader(text.substr(start, PieceStart(text, k + 1) - start));
    std::string_view raw;
    while (reader.Next(raw)) {
        ScannedLine& line = lines.emplace_back();
        line.Text = raw.data();
        line.Length = static_cast<uint32_t>(std::min<size_t>(raw.size(), UINT32_MAX));
        line.Simple = split && SplitSimpleLine(raw, line.Words);
    }
}

}  // namespace

int64_t ParserPass::Run(const NcText& text)
{
    const bool counting = data_ == nullptr;
    std::atomic<float>& progress = counting ? ctx_.Progress.LoadPrgAnalyze : ctx_.Progress.LoadPrgFile;
    const float procento = static_cast<float>(static_cast<double>(text.LineCount()) / 100.0);
    const int64_t lineCount = static_cast<int64_t>(text.LineCount());
    // Splitting a line into its words needs nothing of the lines before it: the lines are
    // split in pieces on other threads, just ahead of the pass that interprets them in order.
    const std::string_view all = text.View();
    const size_t pieces = (all.size() + kScanPiece - 1) / kScanPiece;
    // A few threads keep well ahead of the pass; more would only take cores from it.
    const int32_t threads = std::clamp(LoadThreads(ctx_.Threads) - 1, 1, 3);
    bool stopped = false;
    MakeInOrder<std::vector<ScannedLine>>(
        pieces, threads, 4 * static_cast<size_t>(threads),
        [&](size_t k, std::vector<ScannedLine>* lines) {
            if (lines)
                ScanPiece(all, k, *lines, s_.SimpleLineShortcut);
        },
        [&](size_t, const std::vector<ScannedLine>& lines) {
            for (const ScannedLine& line : lines) {
                if (!ParseLine(line, lineCount, progress, procento)) {
                    stopped = true;
                    return false;
                }
            }
            return true;
        });
    if (stopped && !failed_)
        return 0;  // cancelled
    if (failed_) {
        TLog::Sys(counting ? "Err:analyze NC" : "Err:parse NC");
        return -CurrentTool;
    }
    if (counting) {
        TLog::Sys("Sys:GcodeFile Line Counter End lines=" + std::to_string(count_));
        return count_;
    }
    TLog::Sys("Sys:GcodeFile Load End (lines=" + std::to_string(data_->size()) + ")");
    return 0;
}

bool ParserPass::ParseLine(const ScannedLine& line, int64_t lineCount, std::atomic<float>& progress, float procento)
{
    if (ctx_.Progress.Cancelled())
        return false;
    const int64_t index = lineNumber_;
    if (index % kProgressEvery == 0 || index + 1 == lineCount)
        SetProgress(progress, static_cast<double>(index), procento);
    lineNumber_ = index + 1;
    if (ProgramEnded || (line.Simple && ParseSimpleLine(line.Words)) || !PrepareLine(line.Raw()))
        return !failed_;
    while (true) {
        const WorkRecord w = ParseGcodeStep();
        if (failed_)
            return false;
        line_.Trim();
        if (line_.empty() || w.Empty())
            return true;
    }
}

bool ParserPass::PrepareLine(std::string_view raw)
{
    const int code = line_.Load(raw);
    if (code < 0) {
        FailAtLine(kErrLineTooLong, "Err:NC line too long ");
        return false;
    }
    // A ";" comment runs to the end of the line, a "(" comment up to a ";" after it.
    LineComment = {};
    const size_t cut = static_cast<size_t>(code);
    if (cut < raw.size()) {
        const size_t after = cut + 1;
        LineComment = raw[cut] == ';' ? raw.substr(after) : raw.substr(after, raw.find(';', after) - after);
    }
    TakeArcCentreModes();
    if (!CheckUnits())
        return false;
    if (const GWords g(line_); g.Find('3', '0') >= 0 || g.Find('3', '1') >= 0 || g.Find('2', '1') >= 0)
        return false;
    return !(line_.size() == 1 && line_[0] == ' ');
}

// G90.1 and G91.1 (common in CAM output) set how arc centres are read; they are taken out
// of the line so that no later step reads them as G90 or G91.
void ParserPass::TakeArcCentreModes()
{
    for (int p = line_.Find('G'); p >= 0; p = line_.Find('G', p)) {
        if (line_[p + 1] == '9' && (line_[p + 2] == '0' || line_[p + 2] == '1') && line_[p + 3] == '.' &&
            line_[p + 4] == '1' && !IsNumberChar(line_[p + 5])) {
            Centres = line_[p + 2] == '1' ? CentreMode::Relative : CentreMode::Absolute;
            line_.Erase(p, 5);
        } else {
            ++p;
        }
    }
}

// An inch program (G20) is read in millimetres only through the inch multiplier; without
// it every coordinate would come out 25.4 times too small.
bool ParserPass::CheckUnits()
{
    constexpr double kInch = 25.4;
    const int p = GWords(line_).Find('2', '0');
    if (p < 0 || IsDigitChar(line_[p + 3]) || std::fabs(s_.Config.NasobitelSouradnic - kInch) < 1e-6)
        return true;
    FailAtLine(kErrInchProgram, "Err:Inch program (G20) without the inch multiplier, line ");
    return false;
}

WorkRecord ParserPass::ParseGcodeStep()
{
    WorkRecord w;
    StepText st;
    FlushMergedMove();
    bool taken = StepTool(w, st);
    if (failed_)
        return {};
    taken = taken || StepFeed(w, st) || StepSpindle(w, st) || StepMCode(w, st);
    if (failed_)
        return {};
    if (!taken && StepGCode(w, st) != GResult::Continue)
        return {};
    if ((!st.Empty() || !LineComment.empty()) && !st.IsPlainG1()) {
        if (st.Empty())
            w = {};
        w.Comment = TakeComment();
        AddRecord(w.Line, w.Comment);
    }
    double ignored;
    ReadWordValue('N', line_, ignored);
    return w;
}

// A G1 end point skipped as too short is added once the merged run of short moves ends.
void ParserPass::FlushMergedMove()
{
    if (LastEmitted == Current)
        return;
    FlushMergedMove(line_.Contains("G1") || line_.Contains("G01"),
                    line_.Contains('X') || line_.Contains('Y') || line_.Contains('Z'));
}

void ParserPass::FlushMergedMove(bool feedWord, bool coordinates)
{
    if (Distance3(LastEmitted, Current) <= 0.000001 || feedWord || (Modal.Is(kCtG, 1) && coordinates))
        return;
    RGcodeLine r;
    r.CType = kCtG;
    r.Code = 1;
    r.XYZ = Current;
    AddRecord(r, {});
    LastEmitted = Current;
}

bool ParserPass::StepTool(WorkRecord& w, StepText& st)
{
    double value;
    if (!ReadWordValue('T', line_, value))
        return false;
    const int32_t n = RoundToInt(value);
    if (value > 64 || value < 1) {
        Fail(kErrToolRange, n, "Err:Max Tool Num exceeded " + std::to_string(n));
        return true;
    }
    w.Line.CType = kCtTool;
    w.Line.Code = n;
    st.SetCode("T");
    FirstMoveAfterTool = true;
    ToolSeen = true;
    CurrentTool = n;
    ctx_.Tools.Data[n] = true;
    ctx_.Tools.Name[n] = std::string(LineComment);
    return true;
}

bool ParserPass::StepFeed(WorkRecord& w, StepText& st)
{
    double value;
    if (!ReadScaled('F', s_.Config.NasobitelRychlosti, value))
        return false;
    if (!(value > 0)) {
        // The unit refuses such a feed, which would stop the run midway.
        FailAtLine(kErrBadFeed, "Err:Feed not above 0, line ");
        return true;
    }
    w.Line.F = value;
    st.SetCode("F");
    return true;
}

bool ParserPass::StepSpindle(WorkRecord& w, StepText& st)
{
    double value;
    if (!ReadScaled('S', s_.Config.NasobitelOtacek, value))
        return false;
    w.Line.CType = kCtSpindle;
    w.Line.XYZ.x = static_cast<float>(value);
    st.SetCode("S");
    return true;
}

bool ParserPass::StepMCode(WorkRecord& w, StepText& st)
{
    // "M03" is read as "M3 ": the digit moves over the zero.
    if (const int p0 = line_.Find("M0"); p0 >= 0 && IsNumberChar(line_[p0 + 2])) {
        line_.Set(p0 + 1, line_[p0 + 2]);
        line_.Set(p0 + 2, ' ');
    }
    const int p = line_.Find('M');
    if (p < 0)
        return false;
    const char d1 = line_[p + 1];
    const char d2 = line_[p + 2];
    int32_t code = -1;
    if (IsNumberChar(d2)) {
        if (IsDigitChar(d1) && IsDigitChar(d2)) {
            const int32_t v = (d1 - '0') * 10 + (d2 - '0');
            const RConfig& c = s_.Config;
            if (v == 10 || v == 11 || v == 30 || v == c.LaserOn || v == c.LaserOff || v == c.OfukOn || v == c.OfukOff)
                code = v;
        }
    } else if (IsDigitChar(d1) && d1 != '2') {
        code = d1 - '0';
    }
    if (code < 0)
        return false;
    w.Line.CType = kCtM;
    w.Line.Code = code;
    const std::string word = "M" + std::to_string(code);
    st.SetCode(word);
    line_.Erase(p, static_cast<int>(word.size()));
    if (code == 30) {
        ProgramEnded = true;
        line_.EraseFrom(p);
    }
    return true;
}

ParserPass::GResult ParserPass::StepGCode(WorkRecord& w, StepText& st)
{
    const GWords g(line_);
    // Working plane: the step ends here.
    if (const int p = g.Find('1'); p >= 0 && line_[p + 2] >= '7' && line_[p + 2] <= '9') {
        const int plane = line_[p + 2] - '6';
        w.Line.CType = kCtG;
        w.Line.Code = 16 + plane;
        st.SetCode(line_.View().substr(static_cast<size_t>(p), 3));
        line_.Erase(p, 3);
        ctx_.Aplane = static_cast<uint8_t>(plane);
        return GResult::Continue;
    }
    int chosen = -1;
    int chosenLength = 0;
    auto choose = [&](int p, int length, int32_t code) {
        chosen = p;
        chosenLength = length;
        w.Line.CType = kCtG;
        w.Line.Code = code;
        st.SetCode(line_.View().substr(static_cast<size_t>(p), static_cast<size_t>(length)));
    };
    if (const int p = g.Find('9'); p >= 0 && (line_[p + 2] == '0' || line_[p + 2] == '1'))
        choose(p, 3, line_[p + 2] == '0' ? 90 : 91);
    // G4 is always tried, so a dwell written before G90/G91 comes first; the moves only
    // while nothing is chosen, G3 before G2 before G1 before G0.
    for (int n = 4; n >= 0 && (n == 4 || chosen < 0); --n) {
        const char digit = static_cast<char>('0' + n);
        if (const int p = g.Find('0', digit); p >= 0 && (chosen < 0 || p < chosen))
            choose(p, 3, n);
        if (const int p = g.Find(digit); p >= 0 && !IsDigitChar(line_[p + 2]) && (chosen < 0 || p < chosen))
            choose(p, 2, n);
    }
    if (chosen < 0) {
        for (char n = '1'; n <= '9'; ++n) {
            if (g.Find('8', n) < 0)
                continue;
            switch (line_[g.Find('8') + 2]) {
                case '1':
                    return Cycle(CycleKind::G81);
                case '2':
                    return Cycle(CycleKind::G82);
                case '3':
                    return Cycle(CycleKind::G83);
                case '5':
                    return Cycle(CycleKind::G85);
                case '9':
                    return Cycle(CycleKind::G89);
                default:
                    break;  // G84, G86, G87, G88 have no expander
            }
            break;
        }
    }
    if (chosen >= 0)
        line_.Erase(chosen, chosenLength);
    // A line of coordinates only continues the modal motion.
    if (w.Line.Code == -1 && (line_.Contains('X') || line_.Contains('Y') || line_.Contains('Z'))) {
        w.Line.CType = Modal.CType;
        w.Line.Code = Modal.Code;
    }
    if (w.Line.Code == -1)
        return LineComment.empty() ? GResult::Done : GResult::Continue;
    switch (w.Line.Code) {
        case 0:
        case 1:
            return Motion(w, st) ? GResult::Continue : GResult::Failed;
        case 2:
        case 3:
            return Arc(w, st);
        case 90:
            Incremental = false;
            break;
        case 91:
            Incremental = true;
            break;
        case 4: {
            double seconds;
            if (ReadScaled('X', s_.Config.NasobitelProdlev, seconds))
                w.Line.XYZ.x = static_cast<float>(seconds);
            break;
        }
        default:
            break;
    }
    return GResult::Continue;
}

void ParserPass::RefuseNumbers()
{
    if (!failed_)
        FailAtLine(kErrNumberOutOfRange, "Err:Number out of range, line ");
}

void ParserPass::FailAtLine(int32_t code, const std::string& log)
{
    const int32_t line = RoundToInt(static_cast<double>(lineNumber_));
    Fail(code, line, log + std::to_string(line));
}

void ParserPass::Fail(int32_t code, int32_t tmp, const std::string& log)
{
    TLog::Sys(log);
    ctx_.Fault.Set(code, tmp);
    failed_ = true;
}

void ParserPass::FailMissingAxis(int axis)
{
    const char letter = static_cast<char>('X' + axis);
    Fail(kErrMissingX + axis, CurrentTool,
         std::string("Err:Missing coord ") + letter + " in first rapid after Toolchange");
}

std::string_view ParserPass::TakeComment()
{
    const std::string_view comment = LineComment;
    LineComment = {};
    return comment;
}

}  // namespace mivora
