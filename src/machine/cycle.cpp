#include "machine/cycle.h"

#include <algorithm>
#include <cmath>

#include "core/event.h"
#include "core/event_log.h"
#include "core/message_port.h"
#include "core/ui_bridge.h"
#include "link/transport.h"
#include "machine/clock.h"
#include "machine/estimate.h"
#include "machine/interruption.h"
#include "machine/measurement_state.h"
#include "machine/outputs.h"
#include "machine/record_kinds.h"
#include "machine/safe_stop.h"
#include "machine/tool_change.h"
#include "nc/comment_display.h"

namespace mivora {

TCycleTh::TCycleTh(UiBridge& bridge, std::shared_ptr<const TGcodeData> program)
    : MotionLayer(bridge), TH_Program(std::move(program))
{
    CopyFromGlobals();
    SetLookAhead(this);
    TH_ObsluhaKorekci = true;
    // Feed mode is armed on the first feed or arc whatever mode the unit was left in, so
    // that a program opening with a cut never runs it at a rapid's speed value.
    TH_RychloposuvAktivni = true;
    TH_Tablayer = RGlob.TabLayer;
    TH_Vymena = RGlob.Vymena;
    TH_Tool = RGlob.Tool;
    TH_PevnySens = RGlob.PevnySens;
    TH_Config = Config;
    GcodeListout.Store(TH_GcodeListout);
    IntrDecisionEvent.Reset();
    MeasureEvent.Reset();
    TLog::Sys("Dbg:Threads.Cycle create");
}

bool NextCutPoint(const TGcodeData& program, std::size_t from, const Osy& current, uint8_t plane, double chordTolerance,
                  Osy& next)
{
    for (std::size_t i = from; i < program.size(); ++i) {
        const RGcodeLine& line = program[i];
        if (!IsCutRecord(line))
            continue;
        if (line.Code == 1)
            next = WithGiven(current, line.XYZ);
        else
            next = PrvniBodOblouku(plane, current, WithGiven(current, line.IJK), WithGiven(current, line.XYZ),
                                   line.Code == 2, chordTolerance);
        return true;
    }
    return false;
}

bool TCycleTh::PristiBod(std::size_t from, const Osy& current, OsyInt& next) const
{
    Osy point;
    if (!NextCutPoint(*TH_Program, from, current, TH_Aplane, Settings().OsOut, point))
        return false;
    next = position.ProgramNaKroky(point);
    return true;
}

void TCycleTh::Vypis(std::size_t i)
{
    if (i > 0)
        TH_GcodeListout[0] = ListoutLine(*TH_Program, int64_t(i) - 1);
    TH_GcodeListout[1] = ListoutLine(*TH_Program, int64_t(i));
    TH_GcodeListout[2] = ListoutLine(*TH_Program, int64_t(i) + 1);
    GcodeListout.Store(TH_GcodeListout);
}

void TCycleTh::SecureStart()
{
    // A station that was killed may have left the unit running its queue with the spindle on.
    if (MakeSafe(*this, "cycle start") != SafeEnd::Standing)
        TH_Konec = CycleEnd::LinkFailure;
}

void TCycleTh::Execute()
{
    SecureStart();
    if (!CommFailure)
        interruption.NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
    ZpracujOd(0);
    Dokonci();
}

void TCycleTh::ZpracujOd(std::size_t from)
{
    for (std::size_t i = from; i < TH_Program->size() && !CommFailure; ++i) {
        TH_PosledniRadek = i;
        Vypis(i);
        Zpracujradek(i);
        TH_Zpracovano = i + 1;
        CycleProgress(TH_Zpracovano, TH_MulPosuv);
        Zapis(i, IsToolChangeRecord(Radek));
    }
}

void TCycleTh::Dokonci()
{
    if (CommFailure) {
        if (TH_Konec == CycleEnd::Completed)
            TH_Konec = TH_OutOfTravel != TravelAxis::None                  ? CycleEnd::OutOfTravel
                       : IntrDecision == 2 || IntrDecision == kIntrEndHere ? CycleEnd::ByOperator
                                                                           : CycleEnd::LinkFailure;
        SecureEnd();
    } else {
        CekejNaStani();  // the last moves may still sit in a packet or run
    }
    const bool parks =
        TH_Konec != CycleEnd::LinkFailure && TH_Konec != CycleEnd::OutOfTravel && IntrDecision != kIntrEndHere;
    if (TH_Vymena.ParkAfterCyyle && parks) {
        // The park keeps the axes it does not use where the machine stands now.
        const bool failed = CommFailure;
        CommFailure = false;
        position.CtiPolohu();
        if (!CommFailure && !VParkovaciPoloze())
            Zaparkuj();
        CommFailure = CommFailure || failed;
    }
    // A machine that could not be shown standing has no position to read on a dead line.
    if (TH_Standing)
        position.CtiPolohu();
    HandBack();
    outputs.HandBack();
    RychloposuvAktivni = TH_RychloposuvAktivni;
    CycleEstimateEnd();
}

void TCycleTh::SecureEnd()
{
    SafeStopOptions options;
    options.stop = true;
    options.spindleDwell = true;
    // A dead line: the stop is repeated until the unit answers, for a while.
    if (TH_Konec == CycleEnd::LinkFailure)
        options.linkRetryMs = LinkStopRetryMs();
    TH_Standing = MakeSafe(*this, "cycle ended", options) == SafeEnd::Standing;
}

void TCycleTh::Zpracujradek(std::size_t i)
{
    Radek = (*TH_Program)[i];
    Koment = CommentForOperator(TH_Program->Comment(Radek));
    if (IsToolChangeRecord(Radek))
        TH_ToolSkip = !TH_Tablayer[Radek.Code].Use;
    if (TH_ToolSkip)
        return;
    if (Radek.CType == kCtG && Radek.Code >= 17 && Radek.Code <= 19) {
        TH_Aplane = uint8_t(Radek.Code - 16);
        return;
    }
    if (TH_RychloposuvAktivni && IsCutRecord(Radek) && !PrepniNaPosuv())
        return;
    if (Radek.Is(kCtG, 1))
        return Primka(i);
    if (Radek.Is(kCtG, 0))
        return RychloposuvZaznam();
    if (Radek.Is(kCtG, 2) || Radek.Is(kCtG, 3))
        ObloukZaznam(i);
    if (IsToolChangeRecord(Radek)) {
        VymenaNastroje();
        if (CommFailure)
            return;
    }
    if (IsGiven(Radek.F) && !SlovoF())
        return;
    if (Radek.CType == kCtSpindle && IsGiven(Radek.XYZ.x))
        SlovoS();
    if (Radek.CType == kCtM && (!KodM() || !KonfigurovanyKodM()))
        return;
    if (Radek.Is(kCtG, 4) && IsGiven(Radek.XYZ.x))
        Prodleva();
}

template <typename Switch>
bool TCycleTh::Prepni(Switch zapni)
{
    if (!CekejNaStani())
        return false;
    outputs.TH_ProdlevaPrerusena = false;
    const bool result = zapni();
    if (!outputs.TH_ProdlevaPrerusena)
        return result;
    interruption.Preruseni();
    return !CommFailure;
}

bool TCycleTh::PrepniNaPosuv()
{
    for (;;) {
        if (!CekejNaStani())
            return false;
        TH_RychloposuvAktivni = false;
        const bool dwellsDone = outputs.DoplnProdlevy();
        RStatus.RapidActive = false;
        TLog::Add(";=== Posuv ===");
        // A rest of a start dwell cut short stops the cut before it begins.
        if (!ReplyFlag && dwellsDone)
            break;
        interruption.Preruseni();
        if (CommFailure)
            return false;
    }
    if (unit.Ip("XM" + std::to_string(RoundHalfEven(TH_MulPosuv * 100))) != kCmdDone ||
        !RezimPosuvu(Settings().IpAdr, TH_VKorekceJednotka, Settings().Akcelerace, Settings().MinKrNaMm,
                     Settings().ShortVector))
        return false;
    return PosliV(RoundHalfEven(TH_Posuv * Settings().MinKrNaMm)) == kCmdDone;
}

void TCycleTh::Primka(std::size_t i)
{
    TLog::Add(";=== Posuv ===");
    const Osy target = WithGiven(TH_LastLoc, Radek.XYZ);
    TH_LastLoc = target;
    TH_Run.NewAbs = position.ProgramNaKroky(target);
    const bool c = JeNavazny(TH_Run.NewAbs, TH_Run.LastAbs, TH_Run.OldAbs);
    bool s = false;
    if (PristiBod(i + 1, target, TH_NextAbs)) {
        s = JeNavazny(TH_NextAbs, TH_Run.NewAbs, TH_Run.LastAbs);
        NastavBrzdnou();
    }
    if (!s) {
        TH_Run.BrzdnaRychlost = 100;
        if (unit.Ip("B100") == kCmdDone)
            TH_Run.LastB = 100;
    }
    if (CommFailure || !RychlostVektoru() || !PosliSPrerusenim(c))
        return;
    // A line that ends in a corner, or before anything but motion, ends at standstill.
    if (!s)
        CekejNaStani();
}

void TCycleTh::RychloposuvZaznam()
{
    if (!CekejNaStani())
        return;
    TH_RychloposuvAktivni = true;
    if (RStatus.LaserActive)
        outputs.LaserOff();
    RStatus.RapidActive = true;
    RezimRychloposuvu(Settings().IpAdr, Settings().AkceleraceG0, Settings().MinKrNaMm, Settings().ShortVector);
    TLog::Add(";=== Rychloposuv ===");
    if (unit.Ip("XM100") != kCmdDone)
        return;
    const Osy target = WithGiven(TH_LastLoc, Radek.XYZ);
    TH_LastLoc = target;
    TH_Run.NewAbs = position.ProgramNaKroky(target);
    SPrerusenim([this] { RychloposuvZ(); });
}

void TCycleTh::ObloukZaznam(std::size_t i)
{
    TLog::Add(";=== Oblouk ===");
    const Osy end = WithGiven(TH_LastLoc, Radek.XYZ);
    const Osy centre = WithGiven(TH_LastLoc, Radek.IJK);
    Oblouk(TH_Aplane, TH_LastLoc, centre, end, Radek.Code == 2, i + 1);
    TH_LastLoc = end;
}

void TCycleTh::VymenaNastroje()
{
    const int32_t tool = Radek.Code;
    TH_Vymena.ToolStr = "T" + std::to_string(tool);
    // The label carries the note of the tool being loaded, the one the operator fetches.
    std::string label = TH_Vymena.ToolStr + ":" + TH_Tool[tool].Poznamka;
    TH_Bridge.ShowTool(label, Koment, TH_Vymena.ToolStr);
    TH_Vymena.Index = tool;
    // The look-ahead joins a cut across a tool change: it must end before anything switches.
    if (!CekejNaStani())
        return;
    // The operator's hands go near the tool: the spindle and the outputs are switched off
    // whatever the station recorded (a station that was killed may have left them on), and
    // the spindle has run down.
    outputs.TH_Vreteno.OffTime = NowDays();
    SwitchEverythingOff(*this, true);
    SenzorMereniOk = false;
    RucniVymena(*this);
    TH_Job.Tool = tool;
    TH_Job.ToolMeasured = SenzorMereniOk;
    TH_Job.ToolReading = SenzorMereniOk ? SenzorMeaResult.Load().z : 0.0;
}

bool TCycleTh::SlovoF()
{
    TH_OrigPosuv = std::min(Radek.F, double(std::max({Settings().VMax.x, Settings().VMax.y, Settings().VMax.z})));
    TH_Posuv = TH_OrigPosuv;
    OmezPosuv(TH_Posuv);
    if (PosliV(RoundHalfEven(TH_Posuv * Settings().MinKrNaMm)) != kCmdDone)
        return false;
    zobrazPosuv();
    return true;
}

void TCycleTh::SlovoS()
{
    outputs.TH_OrigOtacky = RoundHalfEven(Radek.XYZ.x);
    const int32_t otacky = RoundHalfEven(outputs.TH_MulOtacky * outputs.TH_OrigOtacky);
    // A speed of 0 never leaves a spindle turning: it stops it at standstill, as M5 does,
    // and only M3 starts it again.
    if (RStatus.SpindleActive && otacky == 0)
        Prepni([this] { return outputs.VretenoSpeed(5, true); });
    // After M3 at speed 0 this speed starts the spindle: as M3 does, at standstill, and a
    // start dwell cut short is an interruption.
    else if (StartVretena(outputs.TH_Vreteno.LastDir, otacky, RStatus.SpindleActive))
        Prepni([this] { return outputs.VretenoSpeed(3, true); });
    else
        outputs.VretenoSpeed(outputs.TH_Vreteno.LastDir, true);
}

bool TCycleTh::KodM()
{
    switch (Radek.Code) {
        case 0:
            if (!CekejNaStani())
                return false;
            ShowMsgDialog("Program stop - následuje poslední průchod hladiny.", TMsgType::mtError, 0);
            return true;
        case 1:
            if (!CekejNaStani())
                return false;
            PostStop();  // the next vector stops the unit with "H"
            return true;
        case 3:
            return Prepni([this] { return outputs.VretenoSpeed(3, true); });
        case 5:
            return Prepni([this] { return outputs.VretenoSpeed(5, true); });
        case 7:
            return Prepni([this] { return outputs.OfukOn(true); });
        case 8:
            return Prepni([this] { return outputs.ChlazeniOn(true); });
        case 9:
            return CekejNaStani() && outputs.ChlazeniOff() && (outputs.OfukOff(), true);
        default:
            return true;
    }
}

bool TCycleTh::KonfigurovanyKodM()
{
    const int32_t code = Radek.Code;
    if (code == TH_Config.LaserOn && !Prepni([this] { return outputs.LaserOn(true); }))
        return false;
    if (code == TH_Config.LaserOff && !(CekejNaStani() && outputs.LaserOff()))
        return false;
    if (code == TH_Config.OfukOn && !(CekejNaStani() && outputs.OfukOn(true)))
        return false;
    if (code == TH_Config.OfukOff && !(CekejNaStani() && outputs.OfukOff()))
        return false;
    return true;
}

void TCycleTh::Prodleva()
{
    const int32_t ms = static_cast<int32_t>(std::trunc(Radek.XYZ.x * 1000.0));
    // An interrupted dwell starts again in full once the operator continues.
    for (;;) {
        if (!CekejNaStani() || outputs.CekejProdlevu(ms, true))
            return;
        interruption.Preruseni();
        if (CommFailure)
            return;
    }
}

}  // namespace mivora
