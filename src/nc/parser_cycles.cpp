// Canned drilling cycles: each expands one line into plain moves and dwells. A cycle
// retracts to the Z level at which it starts (the R word is not read).
#include <cmath>

#include "nc/axes.h"
#include "nc/parser_pass.h"

namespace mivora {
namespace {

// Indexes of the cycle labels in CycleName.
constexpr int kLabelG81 = 1;
constexpr int kLabelEnd = 2;  // "Konec cyklu"
constexpr int kLabelG82 = 3;
constexpr int kLabelDwell = 4;  // "Prodleva"
constexpr int kLabelG83 = 5;
constexpr int kLabelG85 = 6;
constexpr int kLabelG89 = 7;

// More pecks than this mean a Q far too small for the depth (or an unusable depth);
// the load is refused instead of filling memory with millions of records.
constexpr double kMaxPecks = 10000;

RGcodeLine Move(int32_t code)
{
    RGcodeLine r;
    r.CType = kCtG;
    r.Code = code;
    return r;
}

RGcodeLine Dwell(double seconds)
{
    RGcodeLine r = Move(4);
    r.XYZ.x = static_cast<float>(seconds);
    return r;
}

}  // namespace

ParserPass::GResult ParserPass::Cycle(CycleKind kind)
{
    RGcodeLine positioning;
    if (!CycleStart(kind, positioning))
        return GResult::Failed;
    switch (kind) {
        case CycleKind::G81:
        case CycleKind::G82:
            CycleDrill(kind, positioning);
            break;
        case CycleKind::G85:
        case CycleKind::G89:
            CycleBore(kind);
            break;
        case CycleKind::G83:
            CyclePeck();
            break;
    }
    line_.EraseFrom(0);
    LineComment = {};
    return GResult::Done;
}

bool ParserPass::CycleStart(CycleKind kind, RGcodeLine& positioning)
{
    DepthMemory = Incremental ? -static_cast<double>(ZTravel) : static_cast<double>(Target.z);
    Target = Current;
    const bool checkFirstMove = FirstMoveAfterTool && s_.Config.FirstMoveCheck;
    for (int a = 0; a < 2; ++a) {
        if (!ReadAxis(static_cast<char>('X' + a), a, Axis(Target, a)) && checkFirstMove) {
            FailMissingAxis(a);
            return false;
        }
    }
    double value;
    if (kind == CycleKind::G83) {
        const bool given = ReadWordValue('Q', line_, value);
        if ((given && value <= 0) || (!given && (!PeckStepSet || checkFirstMove))) {
            Fail(kErrCycleG83Q, CurrentTool, "Err:Cycle G83 without valid Q");
            return false;
        }
        if (given) {
            PeckStep = value;
            PeckStepSet = true;
        }
        DwellTime = ReadScaled('P', s_.Config.NasobitelProdlev, value) ? value : 0;
    } else if (kind == CycleKind::G82 || kind == CycleKind::G89) {
        if (ReadScaled('P', s_.Config.NasobitelProdlev, value))
            DwellTime = value;
    }

    positioning = Move(0);
    bool carries = false;
    for (int a = 0; a < 2; ++a) {
        const float hole = Axis(Target, a);
        if (std::fabs(static_cast<double>(hole) - Axis(Current, a)) > 0.000001 || FirstMoveAfterTool) {
            Axis(positioning.XYZ, a) = hole;
            carries = true;
        }
    }
    if (FirstMoveAfterTool)
        positioning.XYZ.z = Target.z;
    LastEmitted = Target;
    static constexpr int kStartLabel[] = {kLabelG81, kLabelG82, kLabelG83, kLabelG85, kLabelG89};
    LineComment = s_.CycleName[kStartLabel[static_cast<int>(kind)]];
    if (carries)
        AddRecord(positioning, TakeComment());

    const double depth = ReadScaled('Z', s_.Config.NasobitelSouradnic, value) ? value : DepthMemory;
    Target.z = static_cast<float>(Incremental ? Current.z + depth : depth);
    ZTravel = static_cast<float>(std::fabs(static_cast<double>(LastEmitted.z) - Target.z));
    if (Incremental)
        DepthMemory = -static_cast<double>(ZTravel);
    else if (kind == CycleKind::G83)
        DepthMemory = Target.z;
    if (kind == CycleKind::G83 && !(std::ceil(ZTravel / PeckStep) <= kMaxPecks)) {
        Fail(kErrCycleG83Q, CurrentTool, "Err:Cycle G83 without valid Q");
        return false;
    }
    return true;
}

bool ParserPass::DepthDiffers() const
{
    return std::fabs(static_cast<double>(Target.z) - Current.z) > 0.000001 || FirstMoveAfterTool;
}

// G81, G82: the feed-in goes on from the positioning record, and the same record then
// rises back (without a depth, it keeps no Z at all).
void ParserPass::CycleDrill(CycleKind kind, RGcodeLine w)
{
    const bool deep = DepthDiffers();
    w.Code = 1;
    w.XYZ.x = Target.x;
    w.XYZ.y = Target.y;
    if (deep)
        w.XYZ.z = Target.z;
    AddRecord(w, TakeComment());
    LastEmitted = Target;
    if (kind == CycleKind::G82)
        AddRecord(Dwell(DwellTime), {});
    w.Code = 0;
    if (deep)
        w.XYZ.z = Current.z;
    LineComment = s_.CycleName[kind == CycleKind::G81 ? kLabelEnd : kLabelG82];
    CycleEnd(w, 0);
}

// G85, G89: feed in and feed back out along Z.
void ParserPass::CycleBore(CycleKind kind)
{
    const bool deep = DepthDiffers();
    RGcodeLine in = Move(1);
    if (deep)
        in.XYZ.z = Target.z;
    AddRecord(in, TakeComment());
    LastEmitted = Target;
    if (kind == CycleKind::G89 && DwellTime > 0) {
        LineComment = s_.CycleName[kLabelDwell];
        AddRecord(Dwell(DwellTime), TakeComment());
    }
    RGcodeLine out = Move(1);
    if (deep)
        out.XYZ.z = Current.z;
    LineComment = s_.CycleName[kLabelEnd];
    CycleEnd(out, 1);
}

// G83: pecks of PeckStep, each followed by a rapid back to the start level and, except
// the last, a rapid down to just above the depth reached.
void ParserPass::CyclePeck()
{
    const double start = Current.z;
    const double depth = Target.z;
    const int pecks = static_cast<int>(std::ceil(ZTravel / PeckStep));
    for (int k = 1; k <= pecks; ++k) {
        RGcodeLine peck = Move(1);
        peck.XYZ.z = static_cast<float>(std::max(start - k * PeckStep, depth));
        AddRecord(peck, LineComment);
        if (DwellTime > 0) {
            LineComment = s_.CycleName[kLabelDwell];
            AddRecord(Dwell(DwellTime), TakeComment());
        }
        RGcodeLine up = Move(0);
        up.XYZ.z = Current.z;
        AddRecord(up, {});
        if (k < pecks) {
            RGcodeLine down = Move(0);
            down.XYZ.z = static_cast<float>(peck.XYZ.z + s_.AproachDist);
            AddRecord(down, {});
        }
    }
    LastEmitted = Target;
    RGcodeLine retract = Move(0);
    if (DepthDiffers())
        retract.XYZ.z = Current.z;
    LineComment = s_.CycleName[kLabelEnd];
    CycleEnd(retract, -1);
}

// The retract record: the hole becomes the current position (at the start level) and
// the cycle's retract kind the modal motion.
void ParserPass::CycleEnd(RGcodeLine retract, int32_t modalCode)
{
    Current.x = Target.x;
    Current.y = Target.y;
    LastEmitted = Current;
    AddRecord(retract, TakeComment());
    Modal = Move(modalCode);
}

}  // namespace mivora
