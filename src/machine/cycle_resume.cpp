// Resuming a stopped job: the lead-in that brings the machine, without cutting, to where the
// resume record starts and in the state the program had there, before the run goes on.
#include "core/event_log.h"
#include "core/machine_state.h"
#include "machine/cycle.h"
#include "machine/record_kinds.h"

namespace mivora {
namespace {

RGcodeLine Motion(int32_t code, const Osy& to)
{
    RGcodeLine r;
    r.CType = kCtG;
    r.Code = code;
    r.XYZ = to;
    return r;
}

}  // namespace

void TCycleTh::ExecuteFrom(std::size_t from, const ResumeModal& modal)
{
    TH_PosledniRadek = from;  // a job that ends in the lead-in is reported at its resume record
    SecureStart();
    if (!CommFailure)
        interruption.NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
    if (!CommFailure && Navazani(from, modal))
        ZpracujOd(from);
    else if (!CommFailure)
        NavazaniZastavena(from);
    Dokonci();
}

// The lead-in ended short without a failed link: a Stop (button, panel or input) cut a start
// dwell short, or the unit refused a switch. Nothing of the job was resumed, so it stays the
// journal's to resume again; the machine stands still with the spindle and outputs off.
void TCycleTh::NavazaniZastavena(std::size_t from)
{
    const bool stopped = outputs.TH_ProdlevaPrerusena;
    TLog::Sys("Sys:Resume stopped before record " + std::to_string(from + 1));
    WithdrawStop();
    TH_Konec = stopped ? CycleEnd::ByOperator : CycleEnd::LinkFailure;
    SecureEnd();
}

// Order matters for the part and the tool: straight up out of the part first (the spindle as
// it is: a tool never stops in the cut), the tool (with its change and measurement), across at
// the top of travel, spindle and outputs on with their dwells, and only then down at the feed
// rate onto the start point.
bool TCycleTh::Navazani(std::size_t from, const ResumeModal& modal)
{
    TLog::Sys("Sys:Resume at record " + std::to_string(from + 1));
    TH_Aplane = uint8_t(modal.Plane - 16);
    const float top = -TH_RefBodGlob.z;  // machine Z 0 in program coordinates
    const Osy here = position.KrokyNaMm(TH_Run.LastAbs);
    TH_LastLoc = {here.x - TH_RefBodGlob.x, here.y - TH_RefBodGlob.y, here.z - TH_RefBodGlob.z};
    Radek = Motion(0, {float(kNotGiven), float(kNotGiven), top});
    RychloposuvZaznam();
    if (CommFailure || !CekejNaStani())
        return false;

    // A resume at the change of the journal's tool runs that change itself, then the section
    // from its full rapid: the tool before it has no business here.
    if (from < TH_Program->size()) {
        const RGcodeLine& first = (*TH_Program)[from];
        if (IsToolChangeRecord(first) && TH_Tablayer[first.Code].Use)
            return true;
    }

    if (modal.Tool != 0) {
        // The program's own change record, so the operator reads the tool's comment too.
        Zpracujradek(modal.ToolRecord);
        TH_Job.RecordDone = from;
        if (CommFailure)
            return false;
    }
    if (!modal.StartKnown)
        return true;  // the section starts with its full rapid

    Radek = Motion(0, {modal.Start.x, modal.Start.y, top});
    RychloposuvZaznam();
    if (CommFailure || !CekejNaStani())
        return false;

    if (IsGiven(modal.Feed)) {
        Radek = RGcodeLine{};
        Radek.F = modal.Feed;
        if (!SlovoF())
            return false;
    }
    // An output reports only whether its command was taken: a dwell cut short says so apart.
    outputs.TH_ProdlevaPrerusena = false;
    outputs.TH_OrigOtacky = modal.Spindle;
    if (modal.SpindleDir == 3 && !outputs.VretenoSpeed(3, true))
        return false;
    if (modal.Coolant && (!outputs.ChlazeniOn(true) || outputs.TH_ProdlevaPrerusena))
        return false;
    if (modal.AirBlow && (!outputs.OfukOn(true) || outputs.TH_ProdlevaPrerusena))
        return false;
    if (modal.Laser && (!outputs.LaserOn(true) || outputs.TH_ProdlevaPrerusena))
        return false;

    Radek = Motion(1, modal.Start);
    if (TH_RychloposuvAktivni && !PrepniNaPosuv())
        return false;
    Primka(from > 0 ? from - 1 : 0);
    return !CommFailure && CekejNaStani();
}

}  // namespace mivora
