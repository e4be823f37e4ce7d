#pragma once
#include <cstdint>
#include <string>

#include "core/machine_state.h"
#include "core/machine_types.h"
#include "machine/interruption_handler.h"
#include "machine/look_ahead.h"
#include "machine/motion_math.h"
#include "machine/motion_outputs.h"
#include "machine/motion_position.h"
#include "machine/motion_settings.h"
#include "machine/motion_state.h"
#include "machine/travel.h"
#include "machine/unit_modules.h"

namespace mivora {

class UiBridge;
struct OutputKind;

// The motion of a machine job: the vector sender (vectors, speed values, junctions,
// interpolator modes, the feed override, soft limits, the waits for standstill) and the
// composite moves (rapids, arcs, decomposed moves, parking), with the parts it holds:
// the commands to the unit's modules (`unit`), position reads (`position`), spindle,
// outputs and dwells (`outputs`) and the interruption handling (`interruption`). A job
// takes its settings as one constant snapshot when it is made (MotionSettings, shared by
// the parts) and the run-time motion state the last job handed back (CopyFromGlobals),
// works only on those, and hands the motion state back when it ends (HandBack). The
// cycle, referencing, jog and measurement threads derive from it; they differ in which
// fields they fill and whether PosliVektor serves the operator's override requests.
//
// Every operation runs on the owning thread and talks to the unit through the transport
// (one command text in, one result code out). After each exchange the operations test
// CommFailure and stop at once; callers test it after each call. ReplyFlag (the unit
// signals an interruption) makes PosliVektor return without sending; the caller then runs
// interruption.Preruseni and offers the same vector again.
class MotionLayer {
public:
    explicit MotionLayer(UiBridge& bridge, std::shared_ptr<const MotionSettings> settings = TakeMotionSettings());
    virtual ~MotionLayer() = default;
    MotionLayer(const MotionLayer&) = delete;
    MotionLayer& operator=(const MotionLayer&) = delete;

    // The settings this thread's motion runs with, constant for its whole run.
    const MotionSettings& Settings() const { return *settings_; }

    // Takes the run-time motion state the last job left: TH_Run, the look-ahead, the
    // overrides, the work origin and the outputs (window thread, before the thread starts).
    void CopyFromGlobals();
    // Hands the motion state (TH_Run) back for the next job.
    void HandBack() const;

    // --- Segmented moves ---
    // Sends the vector TH_Run.LastAbs -> TH_Run.NewAbs ("C" when `navazny`, else "L"), offering it
    // again while the unit is busy; between offers it reads the position now and then,
    // serves the override requests (when TH_ObsluhaKorekci) and the stop request. Returns
    // without sending when ReplyFlag is set. Accepted: TH_Run.OldAbs := TH_Run.LastAbs,
    // TH_Run.LastAbs := TH_Run.NewAbs.
    void PosliVektor(bool navazny);
    // Waits until all vectors sent are done: a zero vector that the unit refuses while it
    // is busy. Runs Preruseni whenever the unit signals an interruption. Returns false on
    // CommFailure.
    bool CekejNaStani();
    // Speed value of a vector: the step rate of its dominant axis.
    int32_t RychlostV(const OsyInt& from, const OsyInt& to, double speed, bool rapid) const;
    // Clamps a feed (mm/s) to the machine's limits; true when it was changed.
    bool OmezPosuv(double& feed) const;
    // The junction at TH_Run.LastAbs between TH_Run.OldAbs and `next` is within the limit angle.
    bool JeNavazny(const OsyInt& next, const OsyInt& last, const OsyInt& old) const;
    // Braking speed for the junction at TH_Run.NewAbs; sent only outside the hysteresis band.
    void NastavBrzdnou();
    // Braking speed the junction at TH_Run.NewAbs allows, 0 when a leg has no length.
    int32_t BrzdnaProJunction() const;
    bool RezimRychloposuvu(char adr, double acc, double kmin, double sv);
    bool RezimPosuvu(char adr, bool vk, double acc, double kmin, double sv);
    void PosuvPlus();
    void PosuvMinus();
    void OtackyPlus();
    void OtackyMinus();
    void zobrazPosuv();

    // --- Rapids, arcs, decomposed moves, parking ---
    // Rapid to TH_Run.NewAbs: Z first when rising, Z last when sinking; no wait.
    void RychloposuvZ();
    // The same, always two legs, then wait for standstill and read the position.
    void RychloposuvZCekej();
    // Arc in program coordinates as chords; `nextLine` is where the look-ahead starts.
    void Oblouk(uint8_t plane, const Osy& start, const Osy& centre, const Osy& end, bool clockwise,
                std::size_t nextLine);
    // The job that sees ahead of the arcs' last chord (the cycle); none by default.
    void SetLookAhead(const LookAhead* ahead) { lookAhead_ = ahead; }
    // A complete stand-alone rapid to a machine position; true when not interrupted.
    bool PojezdRozkladem(const Osy& target);
    Osy ParkovaciCil() const;
    bool Zaparkuj();
    bool VParkovaciPoloze() const;

    // --- Interruptions ---
    // Runs `move` until it ends without the unit signalling an interruption, handling
    // each interruption in between (the move is then offered again); false on CommFailure.
    template <typename Move>
    bool SPrerusenim(Move move)
    {
        for (;;) {
            move();
            if (CommFailure)
                return false;
            if (!ReplyFlag)
                return true;
            interruption.Preruseni();
            if (CommFailure)
                return false;
        }
    }
    // Offers the vector until the unit takes it, handling interruptions; false on CommFailure.
    bool PosliSPrerusenim(bool navazny)
    {
        return SPrerusenim([&] { PosliVektor(navazny); });
    }
    // The feed override the labels show, or 100 % in rapid mode, to the unit again.
    bool ObnovKorekciPosuvu();

    // --- Commands to the three modules ---
    // "V" + v to the interpolator; TH_Run.LastV := v when the unit took it.
    uint8_t PosliV(int32_t v);
    // Before a feed vector: its own speed value, unless the unit corrects vector speeds
    // itself ("VK"); false when the unit refused it.
    bool RychlostVektoru();

    UiBridge& TH_Bridge;

    // Serve the feed and spindle override requests inside PosliVektor (cycle only).
    bool TH_ObsluhaKorekci = false;
    // Soft limits: once the machine is referenced, no vector leaves the travel (or goes
    // further out of it). Off for the moves that go beyond travel by design: referencing,
    // the sensor's search and return (only around them), jogs of an unreferenced machine.
    bool TH_SoftLimits = false;
    // The axis of a vector that was not sent because it would have left travel; the
    // sender then ends the job as a failure does (CommFailure), with the machine stopped.
    TravelAxis TH_OutOfTravel = TravelAxis::None;

    // Position and interpolator state, taken from the last job and handed to the next.
    MotionState TH_Run;
    OsyInt TH_NextAbs;
    uint64_t TH_Stani = 0;  // standstills reached: everything sent before each one was executed
    Osy TH_LastLoc;
    int32_t TH_LastA{};  // last acceleration value sent with "A"
    bool TH_RychloposuvAktivni{};
    // The unit corrects vector speeds itself: the setting, or a jog's own choice.
    bool TH_VKorekceJednotka{};
    double TH_LastTimePos{};  // ms

    double TH_Posuv{}, TH_OrigPosuv{}, TH_MulPosuv{};
    Osy TH_RefBodGlob;
    uint8_t TH_Aplane = 1;

    // Commands to the interpolator, the counter and the converter.
    UnitModules unit;
    // Position reads into TH_Run; the conversions between mm, program and steps.
    MotionPosition position;
    // Spindle, outputs, dwells and inputs.
    MotionOutputs outputs;
    // Interrupt inputs and the handling of an interruption.
    MotionInterruption interruption;

protected:
    // The soft-limit barrier before a vector is queued: true when TH_Run.LastAbs -> TH_Run.NewAbs
    // may go; otherwise logged, TH_OutOfTravel and CommFailure set.
    bool VectorInTravel();

private:
    std::shared_ptr<const MotionSettings> settings_;
    const LookAhead* lookAhead_ = nullptr;

    void NastavKorekciPosuvu(double mul);
    void NastavKorekciOtacek(double mul);
    void ServeOverrides();
    // One rapid leg to `target`: its speed, then the vector; false when interrupted or failed.
    bool PosliRychle(const OsyInt& target);
};

}  // namespace mivora
