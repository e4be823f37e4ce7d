#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "core/indexed_array.h"
#include "core/machine_types.h"
#include "machine/cycle_end.h"
#include "machine/job_journal.h"
#include "machine/motion_layer.h"
#include "machine/resume_plan.h"
#include "nc/gcode_config.h"
#include "nc/gcode_line.h"

namespace mivora {

// The look-ahead of a cut: the first point (program coordinates) of the next feed or arc
// from record `from` on, continuing from `current`; false when none follows.
bool NextCutPoint(const TGcodeData& program, std::size_t from, const Osy& current, uint8_t plane, double chordTolerance,
                  Osy& next);

// The program cycle: runs the loaded program record by record on the machine. Created
// on the window thread by the start button (cycle_control.h), which copies every
// parameter into the TH_ fields; Execute then runs on the cycle's own thread.
class TCycleTh : public MotionLayer, public LookAhead {
public:
    // Copies the parameters, clears
    // the listing and the two events of the interruption and tool-change decisions.
    TCycleTh(UiBridge& bridge, std::shared_ptr<const TGcodeData> program);

    // The run: position, interrupt inputs, every record, the park at the end, the hand-back.
    void Execute();
    // A stopped job resumed: the machine brought to where record `from` starts in the state
    // `modal` describes (tool, outputs, spindle, at safe height first), then the run from there.
    void ExecuteFrom(std::size_t from, const ResumeModal& modal);
    // One record: feed lines, rapids, arcs, tool changes, F, S, M codes, dwells.
    void Zpracujradek(std::size_t i);

    // How the run ended, for the operator's report.
    CycleEnd TH_Konec = CycleEnd::Completed;
    // The machine was read standing, with its outputs off, when a failed run ended.
    bool TH_Standing = true;
    std::size_t TH_Zpracovano = 0;     // records processed
    std::size_t TH_PosledniRadek = 0;  // index of the record being processed when it ended

    bool TH_VymenaAktivni = false;
    RListout TH_GcodeListout{};
    bool TH_ToolSkip = false;
    IndexedArray<TLayer, 0, 64> TH_Tablayer;
    RVymenaNastroje TH_Vymena;
    IndexedArray<RTool, 1, 64> TH_Tool;
    RSens TH_PevnySens;
    RConfig TH_Config;  // M codes of the dialect

    // The look-ahead through the program's next records.
    bool PristiBod(std::size_t from, const Osy& current, OsyInt& next) const override;

    // The journal of the run (none for a program without a file) and what it records.
    JobJournal* TH_Journal = nullptr;
    JobState TH_Job;
    std::chrono::steady_clock::time_point TH_JournalWrittenAt;  // the journal's last update
    uint64_t TH_JournalStandstills = 0;                         // standstills seen by the journal

    // The program being run, held until the cycle has ended.
    std::shared_ptr<const TGcodeData> TH_Program;

    // The record being processed and its comment, for the window calls made on its behalf.
    RGcodeLine Radek;
    std::string Koment;

private:
    // The hand-over at the start: the unit stopped if it still moves, its queue dropped,
    // the outputs off, the position read; a machine not shown standing ends the run.
    void SecureStart();
    // The same at the end of a run that failed or was ended.
    void SecureEnd();
    void Vypis(std::size_t i);
    void ZpracujOd(std::size_t from);
    // The journal after record i: at most every few hundred ms, and at every tool change.
    void Zapis(std::size_t i, bool now);
    bool Navazani(std::size_t from, const ResumeModal& modal);
    // The lead-in ended short: the job ends unfinished, the machine safe.
    void NavazaniZastavena(std::size_t from);
    // Arms feed mode on the first feed or arc after rapids; false ends the record.
    bool PrepniNaPosuv();
    void Primka(std::size_t i);
    void RychloposuvZaznam();
    void ObloukZaznam(std::size_t i);
    void VymenaNastroje();
    bool SlovoF();
    void SlovoS();
    // Waits for standstill, then runs a switch that may dwell. A dwell cut short by an input
    // or a stop enters the interruption handling, whose continue restarts the output with
    // its dwell. False when the switch reported false or the cycle is to end.
    template <typename Switch>
    bool Prepni(Switch zapni);
    // M codes; false when a switch reports false and the rest of the record is skipped.
    bool KodM();
    bool KonfigurovanyKodM();
    void Prodleva();
    // After the last record: standstill, the park, the final position, the hand-back.
    void Dokonci();
};

}  // namespace mivora
