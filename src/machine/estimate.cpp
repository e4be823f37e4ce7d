/*
 * Predicts how long a program takes by replaying its records on a model that only keeps time, then
 * follows a running cycle against that prediction. Estimator queues each move, and every wait for
 * standstill runs the queue through the speed profile and stamps the time on the records that own
 * the moves. RemainingTime reads those cumulative times, at up to three feed overrides, and
 * corrects them by the pace the machine really keeps. Two slots hold the background estimates, one
 * for the loaded program and one for the cycle. CycleEstimateStart has to precede the progress
 * reports, which share one clock object behind a mutex.
 */
#include "machine/estimate.h"
#include "machine/record_kinds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "config/extra_settings.h"
#include "core/machine_state.h"
#include "core/speed_profile.h"
#include "core/ui_bridge.h"
#include "link/commands.h"
#include "machine/clock.h"
#include "machine/cycle.h"
#include "machine/estimate_worker.h"
#include "machine/measurement.h"
#include "machine/motion_layer.h"
#include "machine/outputs.h"
#include "nc/program_store.h"

namespace mivora {

// The motion layer's own arithmetic (speed values, junction braking, corners, conversions)
// with a unit that only keeps time: what the cycle would send is queued here as profile
// vectors, and every wait for standstill runs the queue through the speed profile.
struct EstimateSetup : MotionLayer {
    EstimateSetup() : MotionLayer(HeadlessUiBridge()) {}

    // The same look-ahead as the cycle's, but on the borrowed program, which the Estimator's
    // constructor sets. When no cut follows, `next` is left untouched.
    bool PristiBod(std::size_t from, const Osy& current, OsyInt& next) const override
    {
        Osy point;
        if (!NextCutPoint(*program, from, current, TH_Aplane, TH_OsOut, point))
            return false;
        next = ProgramNaKroky(point);
        return true;
    }

    const TGcodeData* program = nullptr;
    IndexedArray<TLayer, 0, 64> tablayer;
    RVymenaNastroje vymena;
    RSens pevnySens;
    RConfig config;
    Osy limity;
    double toolChangeSeconds = 0;
    int delayMs = 0;
    bool spindleOn = false, coolantOn = false, airOn = false, laserOn = false;
};

// Defined here because the type is complete only in this file; other code can hold and free a
// setup without seeing its contents.
void EstimateSetupDeleter::operator()(EstimateSetup* setup) const
{
    delete setup;
}

// Copies the globals on the calling thread, so the estimate can run on a worker without reading
// values that change meanwhile. The factor is the feed override to estimate at, 1.0 being the
// programmed feed.
EstimateSetupPtr CaptureEstimateSetup(double mulPosuv)
{
    EstimateSetupPtr s(new EstimateSetup);
    s->CopyFromGlobals();
    // Without a unit connected since start its highest rate is unknown: the usual one.
    constexpr int32_t kUsualMaxStepRate = 100000;
    if (s->TH_MaxPulsu <= 0)
        s->TH_MaxPulsu = kUsualMaxStepRate;
    // Begins as if after a rapid, so the first cutting record goes through FeedMode and sets the
    // feed acceleration and speed.
    s->TH_RychloposuvAktivni = true;
    // As the start of a cycle leaves them (PrepareSharedState).
    s->TH_LastAbs = s->TH_NewAbs = s->TH_OldAbs = CountPos;
    s->TH_Posuv = s->TH_OrigPosuv = 100.0;
    s->TH_MulPosuv = mulPosuv;
    s->TH_MulOtacky = 1.0;
    s->TH_OrigOtacky = Vreteno.MinOtacky;
    s->tablayer = RGlob.TabLayer;
    s->vymena = RGlob.Vymena;
    s->pevnySens = RGlob.PevnySens;
    s->config = Config;
    s->limity = Limity;
    s->toolChangeSeconds = ToolChangeTime;
    s->delayMs = VektorDelay;
    s->spindleOn = RStatus.SpindleActive;
    s->coolantOn = RStatus.CoolantActive;
    s->airOn = RStatus.AirBlowActive;
    s->laserOn = RStatus.LaserActive;
    return s;
}

OverrideSetups CaptureOverrideSetups()
{
    // Half and double feed give a time on either side of the normal one, which
    // RemainingTime::Expected needs to fit its curve.
    return {CaptureEstimateSetup(0.5), CaptureEstimateSetup(2.0)};
}

namespace {

double Seconds(int64_t ticks)
{
    return static_cast<double>(ticks) * kProfileTick;
}

// Good for one run, as Run moves the result out. path_ and owner_ grow and empty together, so
// entry k of one belongs to entry k of the other; clock_ covers only motion already run through
// the profile, plus dwells.
class Estimator {
public:
    Estimator(const TGcodeData& program, EstimateSetup& s) : p_(program), s_(s)
    {
        s_.program = &program;
        // Records that get no time of their own stay at 0 until Finish raises them to the end of
        // the record before.
        e_.recordEnd.assign(program.size(), 0);
        e_.feedEnd.assign(program.size(), 0);
        e_.atRest.assign(program.size(), false);
        tools_.assign(program.size(), 0);
        // Kept as a percentage, so a factor of 0.5 becomes 50; RemainingTime later divides the
        // live override by it.
        e_.overridePct = RoundHalfEven(s_.TH_MulPosuv * 100);
        // A spindle already turning counts as started at time 0; the negative default would mean
        // it is off.
        if (s_.spindleOn)
            spindleOnAt_ = 0;
    }

    ProgramEstimate Run(const std::atomic<bool>* cancel)
    {
        constexpr std::size_t kCancelEvery = 4096;  // records between two looks at `cancel`
        for (i_ = 0; i_ < p_.size(); ++i_) {
            if (cancel && i_ % kCancelEvery == 0 && cancel->load(std::memory_order_relaxed))
                return {};
            Record(p_[i_]);
            // Noted after the record has run, so the time of a tool change is charged to the new
            // tool.
            tools_[i_] = tool_;
            // An empty queue means the machine stands where this record ends. Only at such records
            // can RemainingTime compare the clock with the estimate.
            e_.atRest[i_] = path_.empty();
        }
        // Motion still queued by the last records has to be timed before the park, which runs with
        // other settings.
        Wait();
        if (s_.vymena.ParkAfterCyyle)
            Park();
        Finish();
        return std::move(e_);
    }

private:
    // --- The unit ---
    void Queue(const OsyInt& to, bool continuous, bool feed)
    {
        const DominantAxis d = Dominant(s_.TH_LastAbs, to);
        if (d.length == 0) {  // a zero vector waits until the unit stands
            Wait();
            return;
        }
        const double dx = double(to.x) - s_.TH_LastAbs.x, dy = double(to.y) - s_.TH_LastAbs.y,
                     dz = double(to.z) - s_.TH_LastAbs.z;
        // The profile counts steps of the dominant axis, and the ratio relates them to the real
        // path: 400 steps on that axis with 300 on another make a path of 500 and a ratio of 0.8.
        const double euclid = std::sqrt(dx * dx + dy * dy + dz * dz);
        path_.push_back({double(d.length), double(d.length) / euclid, continuous, unitV_, unitPathMode_, unitB_});
        // The time is known only when the queue runs, often several records later, so each vector
        // remembers its record and whether it is feed motion.
        owner_.push_back({i_, feed});
        // The old position must take the last one before that moves on: the continuity checks read
        // the previous vector from these two.
        s_.TH_OldAbs = s_.TH_LastAbs;
        s_.TH_LastAbs = to;
    }

    // The zero vector the unit takes only once it stands: what is queued runs to its end.
    void Wait()
    {
        // Done even with an empty queue. With all positions equal, the next move has no earlier
        // direction to continue from.
        s_.TH_NewAbs = s_.TH_LastAbs;
        s_.TH_OldAbs = s_.TH_LastAbs;
        if (path_.empty())
            return;
        // One acceleration and one override apply to the whole queue, so a change of mode has to
        // call Wait first or it would also retime the moves queued before it.
        const ProfileUnit unit{unitAccel_, unitOverride_, s_.TH_MaxPulsu, s_.delayMs};
        Profile(unit);
        for (std::size_t k = 0; k < path_.size(); ++k) {
            const double t = Seconds(ticks_[k]);
            clock_ += t;
            if (owner_[k].feed)
                feedClock_ += t;
            // Called for each vector, so a record made of several keeps the time of its last one.
            MarkEnd(owner_[k].record);
        }
        path_.clear();
        owner_.clear();
    }

    // Programs repeat their short paths (a rapid's legs, a line between corners) many
    // times over: those are run through the profile once.
    void Profile(const ProfileUnit& unit)
    {
        // Paths of more than four vectors skip the store, which keeps its keys short and stops it
        // growing with every long contour.
        constexpr std::size_t kRemembered = 4;
        if (path_.size() > kRemembered) {
            RunPath(path_, unit, &ticks_);
            return;
        }
        // The key is built from the raw bytes of single fields, so padding inside the structs
        // cannot make equal paths differ. A new input to the profile has to be added here as well,
        // or a stored time would be returned for a different path.
        key_.clear();
        const auto add = [&](const auto& value) {
            const auto* bytes = reinterpret_cast<const char*>(&value);
            key_.append(bytes, sizeof value);
        };
        add(unit.accel), add(unit.overridePct), add(unit.maxStepRate), add(unit.delayMs);
        for (const ProfileVector& v : path_)
            add(v.length), add(v.pathRatio), add(v.continuous), add(v.speed), add(v.pathMode), add(v.braking);
        auto [it, fresh] = known_.try_emplace(key_);
        if (fresh)
            RunPath(path_, unit, &it->second);
        ticks_ = it->second;
    }

    // The park runs after the loop, when i_ equals the program's size. The range check drops those
    // marks, and Finish accounts for that time separately.
    void MarkEnd(std::size_t record)
    {
        if (record < e_.recordEnd.size()) {
            e_.recordEnd[record] = clock_;
            e_.feedEnd[record] = feedClock_;
        }
    }

    // Advances the total clock but not the feed clock, so a later change of the feed override does
    // not rescale dwells.
    void Dwell(int32_t ms)
    {
        if (ms <= 0)
            return;
        clock_ += ms / 1000.0;
        e_.dwells += ms / 1000.0;
    }

    void SetB(int32_t b)
    {
        s_.TH_BrzdnaRychlost = b;
        s_.TH_LastB = b;
        unitB_ = b;
    }

    // Sets just the path mode and the acceleration; callers also set the override to 100, as the
    // feed override does not apply to rapids.
    void RapidMode()
    {
        unitPathMode_ = false;
        unitAccel_ = AccelerationValue(s_.TH_AkceleraceG0, s_.TH_MinKrNaMm) * 1000.0;
    }

    // --- The cycle's records ---
    void Record(const RGcodeLine& r)
    {
        // A change to a tool whose layer is not in use skips every record up to the next tool
        // change, which decides anew.
        if (IsToolChangeRecord(r))
            toolSkip_ = !s_.tablayer[r.Code].Use;
        if (toolSkip_)
            return;
        // G17, G18 and G19 become planes 1, 2 and 3.
        if (r.CType == kCtG && r.Code >= 17 && r.Code <= 19) {
            s_.TH_Aplane = uint8_t(r.Code - 16);
            return;
        }
        if (s_.TH_RychloposuvAktivni && IsCutRecord(r))
            FeedMode();
        // Line and rapid records end in their own handlers; the feed, spindle, M code and dwell
        // checks below see the other kinds only.
        if (r.Is(kCtG, 1))
            return Line(r);
        if (r.Is(kCtG, 0))
            return Rapid(r);
        if (r.Is(kCtG, 2) || r.Is(kCtG, 3))
            Arc(r);
        if (IsToolChangeRecord(r))
            ToolChange(r.Code);
        if (IsGiven(r.F))
            Feed(r.F);
        if (r.CType == kCtSpindle && IsGiven(r.XYZ.x))
            SpindleSpeed(r.XYZ.x);
        if (r.CType == kCtM)
            MCode(r.Code);
        if (r.Is(kCtG, 4) && IsGiven(r.XYZ.x)) {
            Wait();
            // The dwell is given in seconds and cut to whole milliseconds: 1.5 becomes 1500.
            Dwell(static_cast<int32_t>(std::trunc(r.XYZ.x * 1000.0)));
        }
        // Only provisional while motion is queued: the clock has not reached it yet. Wait
        // overwrites the mark of a record that moves, and Finish lifts that of a record without
        // motion.
        MarkEnd(i_);
    }

    void FeedMode()
    {
        Wait();
        s_.TH_RychloposuvAktivni = false;
        // Each dwell moves the clock on, so the next output's remaining time is already shorter.
        // With a spindle dwell of 5 s and a coolant dwell of 3 s begun together, waiting for the
        // spindle uses up the coolant's too.
        Dwell(StartDwellLeft(s_.TH_Vreteno.StartDwell, spindleOnAt_));
        Dwell(StartDwellLeft(s_.TH_Chlazeni.StartDwell, coolantOnAt_));
        Dwell(StartDwellLeft(s_.TH_Ofuk.StartDwell, airOnAt_));
        unitOverride_ = RoundHalfEven(s_.TH_MulPosuv * 100);
        unitPathMode_ = s_.TH_VKorekceJednotka;
        unitAccel_ = AccelerationValue(s_.TH_Akcelerace, s_.TH_MinKrNaMm) * 1000.0;
        unitV_ = RoundHalfEven(s_.TH_Posuv * s_.TH_MinKrNaMm);
    }

    // What is left of a start dwell begun at `onAt` (s of the estimate's clock), as the
    // cycle counts it in whole seconds.
    int32_t StartDwellLeft(double startDwell, double onAt) const
    {
        // A negative time means the output is off, so there is nothing left to wait for.
        if (onAt < 0)
            return 0;
        constexpr double kDay = 86400;
        // The helper is given times in days, so 43200 s on this clock is passed as 1.5; its result
        // in seconds is turned into milliseconds.
        return ZbytekProdlevy(startDwell, 1 + onAt / kDay, 1 + clock_ / kDay) * 1000;
    }

    // Has to run before Queue, which copies the speed into the vector. When the unit corrects the
    // speed itself, the value set by FeedMode or Feed stays.
    void VectorSpeed()
    {
        if (!s_.TH_VKorekceJednotka)
            unitV_ = s_.RychlostV(s_.TH_LastAbs, s_.TH_NewAbs, s_.TH_Posuv, false);
    }

    void Line(const RGcodeLine& r)
    {
        // Axes the record leaves out keep their last programmed value.
        const Osy target = WithGiven(s_.TH_LastLoc, r.XYZ);
        s_.TH_LastLoc = target;
        s_.TH_NewAbs = s_.ProgramNaKroky(target);
        // Decided before Queue shifts the positions, as it compares this vector with the one
        // before.
        const bool c = s_.JeNavazny(s_.TH_NewAbs, s_.TH_LastAbs, s_.TH_OldAbs);
        bool joins = false;
        // Looks at the next cut to decide how this line ends. A line that joins it stays queued,
        // so the profile can carry speed through the corner; one that does not gets the lowest
        // braking value used here and is run to standstill at once.
        if (s_.PristiBod(i_ + 1, target, s_.TH_NextAbs)) {
            joins = s_.JeNavazny(s_.TH_NextAbs, s_.TH_NewAbs, s_.TH_LastAbs);
            Braking();
        }
        if (!joins)
            SetB(100);
        VectorSpeed();
        Queue(s_.TH_NewAbs, c, true);
        if (!joins)
            Wait();
    }

    void Braking()
    {
        // A vector of zero length on either side has no direction, so no corner speed can be
        // worked out.
        if (Dominant(s_.TH_NewAbs, s_.TH_NextAbs).length == 0 || Dominant(s_.TH_LastAbs, s_.TH_NewAbs).length == 0)
            return;
        const int32_t b = s_.BrzdnaProJunction();
        // The braking value changes only when the new one lies outside the allowed band around the
        // present one.
        if (BrzdnaMimoPasmo(s_.TH_BrzdnaRychlost, b, s_.TH_VelMaxChange))
            SetB(b);
    }

    void Rapid(const RGcodeLine& r)
    {
        // What is queued must be timed with the feed settings before the rapid ones replace them.
        Wait();
        s_.TH_RychloposuvAktivni = true;
        // A rapid counts the laser as off, so the next laser-on code pays its start dwell again.
        laserOnAt_ = -1;
        RapidMode();
        unitOverride_ = 100;
        const Osy target = WithGiven(s_.TH_LastLoc, r.XYZ);
        s_.TH_LastLoc = target;
        RapidTo(s_.ProgramNaKroky(target), false);
    }

    // Rapid legs, Z first when rising and last when sinking; with `wait` always two legs
    // and a wait for standstill after them.
    void RapidTo(const OsyInt& target, bool wait)
    {
        SetB(100);
        const RapidLegs legs = PlanRapid(s_.TH_LastAbs, target, wait);
        for (int k = 0; k < legs.count; ++k) {
            unitV_ = s_.RychlostV(s_.TH_LastAbs, legs.leg[k], s_.TH_Rychloposuv, true);
            // Legs are queued as neither continuous nor feed: they do not run into one another,
            // and the feed override leaves their time alone.
            Queue(legs.leg[k], false, false);
        }
        s_.TH_NewAbs = target;
        if (wait)
            Wait();
    }

    void Arc(const RGcodeLine& r)
    {
        const uint8_t plane = s_.TH_Aplane;
        const Osy start = s_.TH_LastLoc;
        const Osy end = WithGiven(start, r.XYZ);
        // The centre is read as a position, not as an offset from the start; coordinates left out
        // are taken from the start point.
        const Osy centre = WithGiven(start, r.IJK);
        const bool cw = r.Code == 2;
        const ArcPlan arc = PlanArc(plane, start, centre, end, cw, s_.TH_OsOut);
        s_.TH_NewAbs = s_.ProgramNaKroky(PrvniBodOblouku(plane, start, centre, end, cw, s_.TH_OsOut));
        // The braking value for the arc comes from its first chord, at a speed that grows with the
        // radius.
        SetB(s_.RychlostV(s_.TH_LastAbs, s_.TH_NewAbs, arc.r * s_.TH_VmaxR1, false));
        for (int k = 1; k <= arc.n; ++k) {
            s_.TH_NewAbs = s_.ProgramNaKroky(ArcPoint(arc, k));
            // Only the last chord looks past the arc, where the corner to the next record lies.
            // The arc itself does not wait, so it stays queued with what follows.
            if (k == arc.n && s_.PristiBod(i_ + 1, end, s_.TH_NextAbs))
                Braking();
            VectorSpeed();
            Queue(s_.TH_NewAbs, s_.JeNavazny(s_.TH_NewAbs, s_.TH_LastAbs, s_.TH_OldAbs), true);
        }
        // Continues from the programmed end rather than from the last point in steps, so rounding
        // does not add up from arc to arc.
        s_.TH_LastLoc = end;
    }

    void Feed(double f)
    {
        // The feed is capped at the fastest axis: F 80 with axis limits of 50, 50 and 20 becomes
        // 50. OmezPosuv then works on TH_Posuv alone, and the capped original is kept.
        s_.TH_OrigPosuv = std::min(f, double(std::max({s_.TH_VMax.x, s_.TH_VMax.y, s_.TH_VMax.z})));
        s_.TH_Posuv = s_.TH_OrigPosuv;
        s_.OmezPosuv(s_.TH_Posuv);
        unitV_ = RoundHalfEven(s_.TH_Posuv * s_.TH_MinKrNaMm);
    }

    // --- Spindle and outputs, as outputs.cpp switches them ---
    void Spindle(uint8_t dir, bool dwell)
    {
        RVreteno& v = s_.TH_Vreteno;
        if (dir == 5 && v.LastDir == 5)
            return;
        v.Otacky = RoundHalfEven(s_.TH_MulOtacky * s_.TH_OrigOtacky);
        // With no speed set the direction is only remembered: no start time is noted and no dwell
        // is spent.
        if (v.Otacky == 0 && dir != 5) {
            v.LastDir = dir;
            return;
        }
        // A start dwell is due only when the spindle comes from standstill; a new speed on a
        // turning spindle costs no time.
        const bool start = dir == 3 && v.LastDir == 5 && spindleOnAt_ < 0;
        const bool stop = dir == 5 && (v.LastDir == 3 || v.LastDir == 4);
        if (start) {
            // Taken before the dwell is added, so StartDwellLeft counts the dwell as already
            // served.
            spindleOnAt_ = clock_;
            if (dwell)
                Dwell(static_cast<int32_t>(std::trunc(v.StartDwell * 1000)));
        } else if (stop) {
            spindleOnAt_ = -1;
            if (dwell)
                Dwell(static_cast<int32_t>(std::trunc(v.StopDwell * 1000)));
        }
        v.LastDir = dir;
    }

    void SpindleSpeed(double rpm)
    {
        s_.TH_OrigOtacky = RoundHalfEven(rpm);
        // A running spindle whose speed rounds to zero is treated as a stop: standstill first,
        // then the stop dwell. Otherwise the new speed goes on in the last direction.
        if (spindleOnAt_ >= 0 && RoundHalfEven(s_.TH_MulOtacky * s_.TH_OrigOtacky) == 0) {
            Wait();
            Spindle(5, true);
        } else {
            Spindle(s_.TH_Vreteno.LastDir, true);
        }
    }

    void OutputOn(double& onAt, const ROut& out, bool dwell)
    {
        // An output that is already on costs nothing when it is switched on again.
        if (onAt >= 0)
            return;
        onAt = clock_;
        if (dwell)
            Dwell(static_cast<int32_t>(std::trunc(out.StartDwell * 1000)));
    }

    void MCode(int32_t code)
    {
        // These codes take effect at standstill, so the queued motion is timed before the switch
        // and its dwell.
        if (code == 0 || code == 1 || code == 3 || code == 5 || code == 7 || code == 8 || code == 9)
            Wait();
        if (code == 3)
            Spindle(3, true);
        if (code == 5)
            Spindle(5, true);
        if (code == 7)
            OutputOn(airOnAt_, s_.TH_Ofuk, true);
        if (code == 8)
            OutputOn(coolantOnAt_, s_.TH_Chlazeni, true);
        // M9 ends coolant and air together, so either one pays its start dwell when it comes on
        // again.
        if (code == 9)
            coolantOnAt_ = airOnAt_ = -1;
        // The dialect's own codes are looked at in addition to the fixed ones above.
        const RConfig& c = s_.config;
        if (code == c.LaserOn || code == c.LaserOff || code == c.OfukOn || code == c.OfukOff)
            Wait();
        if (code == c.LaserOn)
            OutputOn(laserOnAt_, s_.TH_Laser, true);
        if (code == c.LaserOff)
            laserOnAt_ = -1;
        // Unlike M7 this spends no dwell at once; what is left of it is waited for in FeedMode
        // before the next cut.
        if (code == c.OfukOn)
            OutputOn(airOnAt_, s_.TH_Ofuk, false);
        if (code == c.OfukOff)
            airOnAt_ = -1;
    }

    // --- Tool change and park, as tool_change.cpp and the cycle's end drive them ---
    void ToolChange(int32_t tool)
    {
        Wait();
        // Read after the wait, so motion of earlier records is not counted as part of the tool
        // change.
        const double before = clock_;
        tool_ = tool;
        Spindle(5, spindleOnAt_ >= 0);
        coolantOnAt_ = airOnAt_ = laserOnAt_ = -1;
        SetB(100);
        RapidMode();
        unitOverride_ = 100;
        SetB(s_.TH_MaxPulsu);
        OsyInt lifted = s_.TH_LastAbs;
        // Machine Z 0 is reached first, with X and Y unchanged; the move across to the change
        // position follows from there.
        lifted.z = 0;
        RapidTo(lifted, true);
        OsyInt change = s_.TH_LastAbs;
        // A tool without a change position, or an axis not in use, stays where the lift ended.
        if (s_.vymena.PosTool.Contains(tool)) {
            const OsyInt p = s_.MmNaKroky(s_.vymena.PosTool[tool]);
            if (s_.vymena.UseTCPos.x)
                change.x = p.x;
            if (s_.vymena.UseTCPos.y)
                change.y = p.y;
            if (s_.vymena.UseTCPos.z)
                change.z = p.z;
        }
        RapidTo(change, true);
        clock_ += s_.toolChangeSeconds;
        if (s_.pevnySens.Use && s_.pevnySens.AutoMea)
            Measurement();
        // The moves above went by machine position, so the program position is worked out again
        // from it, less the origin. Otherwise the next record would fill its missing axes from
        // before the change.
        const Osy here = s_.KrokyNaMm(s_.TH_LastAbs);
        s_.TH_LastLoc = {here.x - s_.TH_RefBodGlob.x, here.y - s_.TH_RefBodGlob.y, here.z - s_.TH_RefBodGlob.z};
        e_.toolChanges += clock_ - before;
    }

    // The new tool on the fixed sensor, with the measurement's own moves: to the measuring
    // position when it drives there, down until the contact closes, the pause, up until it
    // opens (as far as the stop overran it), the pause, back up to the measuring height.
    // The contact is taken where the last tool met it, else at the lowest point it may be.
    void Measurement()
    {
        // A copy, because the next lines replace its start: axes the sensor does not use take the
        // present position.
        RSens sensor = s_.pevnySens;
        const Osy here = s_.KrokyNaMm(s_.TH_LastAbs);
        const OsyBol& use = sensor.UsePos;
        sensor.Start = {use.x ? sensor.Start.x : here.x, use.y ? sensor.Start.y : here.y,
                        use.z ? sensor.Start.z : here.z};
        const MeasurementMoves moves = PlanMeasurement(s_, sensor, s_.limity);
        if (sensor.AutoPos)
            RapidTo(s_.MmNaKroky(moves.start), true);
        // With an earlier reading of -50 and a thickness of 10 the contact is expected at -40, or
        // at the lowest permitted Z if that is higher.
        const float contact = s_.vymena.ProvedenoPrvniMereni
                                  ? std::max(moves.lowestZ, float(s_.vymena.PrvniMereni + sensor.Thick))
                                  : moves.lowestZ;
        ZMove(contact, moves.approachRate);
        clock_ += moves.settleMs / 1000.0;
        // The stopping distance v²/2a, in steps: at 1000 steps/s and 50000 steps/s² the tool
        // overruns by 10 steps, which is 0.05 mm at 200 steps per mm. It has to rise by that much
        // before the contact opens.
        const double overrun = double(moves.approachRate) * moves.approachRate / (2 * unitAccel_);
        ZMove(contact + float(overrun / s_.TH_KrNaMm.z), moves.backOffRate);
        clock_ += moves.settleMs / 1000.0;
        ZMove(moves.start.z, moves.returnRate);
    }

    // Z alone to `z` (machine mm) at `rate`, to a standstill.
    void ZMove(float z, int32_t rate)
    {
        OsyInt to = s_.TH_LastAbs;
        // Just Z is taken from the conversion; the zeros for X and Y are dropped, and the move
        // keeps the present ones.
        to.z = s_.MmNaKroky({0, 0, z}).z;
        unitV_ = rate;
        Queue(to, false, false);
        Wait();
    }

    void Park()
    {
        // The parking functions take no position as an argument, so the estimated end position is
        // stored in the layer before they are asked.
        s_.TH_FyzickaPoloha = s_.KrokyNaMm(s_.TH_LastAbs);
        if (s_.VParkovaciPoloze())
            return;
        RapidMode();
        unitOverride_ = 100;
        RapidTo(s_.MmNaKroky(s_.ParkovaciCil()), true);
    }

    // Makes the record ends cumulative by carrying the highest value forward: 2, 0, 5 becomes 2,
    // 2, 5. RemainingTime relies on this when it subtracts two entries, and the seconds per tool
    // are these differences.
    void Finish()
    {
        double end = 0, feed = 0;
        std::size_t last = 0;
        for (std::size_t k = 0; k < e_.recordEnd.size(); ++k) {
            end = std::max(end, e_.recordEnd[k]);
            feed = std::max(feed, e_.feedEnd[k]);
            e_.recordEnd[k] = end;
            e_.feedEnd[k] = feed;
            e_.toolSeconds[tools_[k]] += end - (k ? e_.recordEnd[k - 1] : 0);
            last = tools_[k];
        }
        e_.total = clock_;
        // The clock now also holds what ran after the last record; that time goes to the last
        // tool.
        e_.toolSeconds[last] += clock_ - end;  // the park
    }

    struct Owner {
        std::size_t record;
        bool feed;
    };

    const TGcodeData& p_;
    EstimateSetup& s_;
    ProgramEstimate e_;
    std::vector<uint8_t> tools_;
    std::size_t i_ = 0;
    int32_t tool_ = 0;
    bool toolSkip_ = false;

    std::vector<ProfileVector> path_;
    std::vector<Owner> owner_;
    std::vector<int64_t> ticks_;
    std::string key_;
    std::unordered_map<std::string, std::vector<int64_t>> known_;
    int unitV_ = 1000, unitB_ = 100, unitOverride_ = 100;
    bool unitPathMode_ = true;
    double unitAccel_ = 40000;

    double clock_ = 0, feedClock_ = 0;
    // Times on clock_ at which each output came on; a negative value means it is off.
    double spindleOnAt_ = -1, coolantOnAt_ = -1, airOnAt_ = -1, laserOnAt_ = -1;
};

}  // namespace

ProgramEstimate EstimateProgram(const TGcodeData& program, EstimateSetupPtr setup, OverrideSetups overrides,
                                const std::atomic<bool>* cancel)
{
    // Each run needs a setup of its own, because the Estimator changes it as it goes.
    ProgramEstimate e = Estimator(program, *setup).Run(cancel);
    if (overrides.half && overrides.twice) {
        e.feedEndHalf = Estimator(program, *overrides.half).Run(cancel).feedEnd;
        e.feedEndTwice = Estimator(program, *overrides.twice).Run(cancel).feedEnd;
    }
    // A cancel during any of the runs discards the whole result, so no partly filled estimate gets
    // out.
    if (cancel && *cancel)
        return {};
    return e;
}

// Rounds to whole seconds and shows hours only when there are some: 3725 gives 1:02:05, 65 gives
// 1:05, and a negative time gives 0:00.
std::string FormatDuration(double seconds)
{
    const auto s = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

// --- Remaining time ---

namespace {

// Motion never takes longer at a higher speed: the fitted time stays between the times
// estimated at the speeds either side (a path held back by its corners hardly speeds up).
double Between(double fit, double speed, double half, double feed, double twice)
{
    // Takes its bounds in either order, as rounding in the estimates may leave the faster run
    // slightly longer.
    const auto within = [&](double a, double b) { return std::clamp(fit, std::min(a, b), std::max(a, b)); };
    if (speed >= 2)
        return std::clamp(fit, 0.0, twice);
    if (speed >= 1)
        return within(twice, feed);
    if (speed >= 0.5)
        return within(feed, half);
    // Slower than the half-speed estimate there is no upper bound, only the time at half speed as
    // the least.
    return std::max(fit, half);
}

}  // namespace

// Progress is judged from an anchor: a moment, a record and the estimated time left from there. It
// starts at the first record to run, which for a resume is not 0.
RemainingTime::RemainingTime(std::shared_ptr<const ProgramEstimate> estimate, double startSeconds, std::size_t from,
                             int overridePct)
    : estimate_(std::move(estimate)),
      done_(std::min(from, estimate_->recordEnd.size())),
      overridePct_(overridePct),
      anchorTime_(startSeconds),
      anchorRecord_(done_),
      syncTime_(startSeconds)
{
    anchorLeft_ = Rest(done_, overridePct_);
}

// Estimated time of the records from `from` up to but not including `to`, at the given override.
// Rapids and dwells keep their time; only the feed part is rescaled.
double RemainingTime::Expected(std::size_t from, std::size_t to, int overridePct) const
{
    if (to <= from)
        return 0;
    // The entries are cumulative, so a stretch is the end of its last record less the end of the
    // record before its first.
    const auto span = [&](const std::vector<double>& v) { return v[to - 1] - (from ? v[from - 1] : 0.0); };
    const double all = span(estimate_->recordEnd);
    const double feed = span(estimate_->feedEnd);
    // An override of 150 against an estimate made at 100 gives 1.5; the lower limit of 1 keeps the
    // divisions below valid at zero.
    const double speed = double(std::max(overridePct, 1)) / estimate_->overridePct;  // against the estimate's
    const std::size_t n = estimate_->feedEnd.size();
    // Without the two extra estimates the feed time is taken as inversely proportional to the
    // speed.
    if (estimate_->feedEndHalf.size() != n || estimate_->feedEndTwice.size() != n)
        return all - feed + feed / speed;
    // Feed time at a speed k as a + s / k + c k: ramps that keep their time, cruise that
    // shrinks, ramps that grow with the speed they reach. Exact at the three estimates.
    const double half = span(estimate_->feedEndHalf), twice = span(estimate_->feedEndTwice);
    // Solves the curve from the three known times. With 19 s at half speed, 12 s at normal and 10
    // s at double, c is 2, s is 8 and a is 2; at speed 1.6 that gives 2 + 5 + 3.2 = 10.2 s.
    const double c = (half - 3 * feed + 2 * twice) / 1.5;
    const double s = half - feed + c / 2;
    const double a = feed - s - c;
    return all - feed + Between(a + s / speed + c * speed, speed, half, feed, twice);
}

double RemainingTime::Rest(std::size_t from, int overridePct) const
{
    const std::vector<double>& end = estimate_->recordEnd;
    // The time after the last record is added unscaled, since the park runs at rapid speed.
    const double park = estimate_->total - (end.empty() ? 0.0 : end.back());
    return Expected(from, end.size(), overridePct) + park;
}

void RemainingTime::Progress(std::size_t done, double nowSeconds, int overridePct)
{
    // Progress never goes backwards or past the end of the estimate.
    done = std::clamp(done, done_, estimate_->recordEnd.size());
    if (overridePct != overridePct_) {
        // The override acts on the queued motion at once, and on all that is still to send.
        const std::size_t after = InHandEnd();
        // Splits the time left into the motion in hand and everything after it. With 100 s left
        // and 90 s after it, 10 s are in hand; if the new override cuts the estimate for that
        // stretch from 20 s to 12 s, they become 6 s.
        const double going = std::max(0.0, EstimateLeft(nowSeconds) - Rest(after, overridePct_));
        const double before = Expected(anchorRecord_, after, overridePct_);
        const double scale = before > 0 ? Expected(anchorRecord_, after, overridePct) / before : 1.0;
        anchorLeft_ = going * scale + Rest(after, overridePct);
        // Only the anchor moves here. syncTime_ stays at the last standstill, from which the next
        // pace sample is measured.
        anchorTime_ = nowSeconds;
        overridePct_ = overridePct;
        overrideChanged_ = true;
    }
    if (done == done_)
        return;
    done_ = done;
    // In other records the motion sent may still be queued, so their completion says nothing exact
    // about where the machine is.
    if (!estimate_->atRest[done - 1])
        return;
    // The machine stands where the estimate says record done - 1 ends.
    TakePace(nowSeconds - syncTime_, Expected(anchorRecord_, done, overridePct_));
    // Follows TakePace, which still needs the previous standstill's time and record.
    syncTime_ = anchorTime_ = nowSeconds;
    anchorRecord_ = done;
    anchorLeft_ = Rest(done, overridePct_);
    overrideChanged_ = false;
}

void RemainingTime::TakePace(double took, double expected)
{
    // A stretch too short to tell, or one the operator stretched (a tool change, a stop),
    // says nothing of the machine's pace.
    constexpr double kMinStretch = 0.05, kMinSample = 5.0;
    if (overrideChanged_ || expected < kMinStretch || took < 0.5 * expected || took > 2 * expected)
        return;
    tookSum_ += took;
    expectedSum_ += expected;
    // The pace is used only after 5 s of estimated motion has been collected: 11 s taken for 10 s
    // expected gives 1.1, and the limits keep it between 0.8 and 1.25.
    if (expectedSum_ >= kMinSample)
        pace_ = std::clamp(tookSum_ / expectedSum_, 0.8, 1.25);
}

// Time on the estimate's scale, so elapsed seconds are divided by the pace. The countdown stops at
// what surely remains after the record in hand, even when that record takes longer than expected.
double RemainingTime::EstimateLeft(double nowSeconds) const
{
    return std::max(anchorLeft_ - (nowSeconds - anchorTime_) / pace_, Rest(InHandEnd(), overridePct_));
}

std::size_t RemainingTime::InHandEnd() const
{
    // The record in hand may be under way: only the records after it are surely still to run.
    return std::min(done_ + 1, estimate_->recordEnd.size());
}

double RemainingTime::Left(double nowSeconds) const
{
    // Turns the estimate's seconds back into the machine's real ones.
    return pace_ * EstimateLeft(nowSeconds);
}

// --- Background estimate of the loaded program and of the running cycle ---

namespace {

class EstimateSlot {
public:
    explicit EstimateSlot(bool overrides) : overrides_(overrides) {}

    void Start(std::shared_ptr<const TGcodeData> program)
    {
        struct Setups {
            EstimateSetupPtr at;
            OverrideSetups overrides;
        };
        // The setups are captured here, on the caller's thread, not on the worker. Shared
        // ownership lets the job be copied, although the setups in it can be moved out only once.
        auto setups = std::make_shared<Setups>(
            Setups{CaptureEstimateSetup(), overrides_ ? CaptureOverrideSetups() : OverrideSetups{}});
        {
            std::lock_guard lock(mutex_);
            program_ = program;
        }
        // The job holds its own reference to the program, so the records outlive a newly loaded
        // program until the estimate is done.
        worker_.Start([program = std::move(program), setups](const std::atomic<bool>& cancel) {
            return EstimateProgram(*program, std::move(setups->at), std::move(setups->overrides), &cancel);
        });
    }
    // Starts an estimate of `program` unless it is the one estimated last.
    void Ensure(const std::shared_ptr<const TGcodeData>& program)
    {
        {
            std::lock_guard lock(mutex_);
            // Compares the pointers, not the records: the same program object is not estimated
            // twice, while a reloaded one is.
            if (program_ == program)
                return;
        }
        // Called after the lock's scope has ended, because Start takes the same mutex and locking
        // it twice would hang.
        Start(program);
    }
    std::shared_ptr<const ProgramEstimate> Current() { return worker_.Current(); }
    std::shared_ptr<const ProgramEstimate> Wait() { return worker_.Wait(); }

private:
    const bool overrides_;
    std::mutex mutex_;
    std::shared_ptr<const TGcodeData> program_;
    EstimateWorker worker_;
};

EstimateSlot& LoadedSlot()
{
    static EstimateSlot slot(false);
    return slot;
}
EstimateSlot& CycleSlot()
{
    // Built with the two override runs, since the operator may change the feed while the cycle
    // runs.
    static EstimateSlot slot(true);
    return slot;
}

// What a running cycle has reported, next to the remaining time built from it. The member
// functions do not lock, so callers hold the mutex around them.
struct CycleClock {
    std::mutex mutex;
    std::function<double()> now;
    std::unique_ptr<RemainingTime> remaining;
    std::shared_ptr<const ProgramEstimate> estimate;
    double start = 0, reported = 0;
    std::size_t from = 0, done = 0;
    int startPct = 100, overridePct = 100;
    bool running = false;

    double Now() const { return now ? now() : NowMs() / 1000; }

    // Stores the values before passing them on: if the estimate is not ready yet, Remaining
    // catches up from them later.
    void Report(std::size_t doneNow, double mulPosuv)
    {
        done = doneNow;
        reported = Now();
        overridePct = RoundHalfEven(mulPosuv * 100);
        if (RemainingTime* r = Remaining())
            r->Progress(done, reported, overridePct);
    }

    // The remaining time once the run's estimate is there, brought up to the last report.
    RemainingTime* Remaining()
    {
        const auto current = CycleSlot().Current();
        if (!current)
            return nullptr;
        // A new estimate gets a fresh RemainingTime that starts with the run's original moment,
        // record and override and is then brought to the last report.
        if (current != estimate) {
            estimate = current;
            remaining = std::make_unique<RemainingTime>(estimate, start, from, startPct);
            remaining->Progress(done, reported, overridePct);
        }
        return remaining.get();
    }
};
CycleClock& Cycle()
{
    static CycleClock c;
    return c;
}

std::shared_ptr<const TGcodeData> LoadedRecords()
{
    std::shared_ptr<const NcProgram> loaded = LoadedProgram();
    // Shares ownership with the whole loaded program, so the records stay valid for as long as the
    // estimate holds them.
    return {loaded, &loaded->GcodeData};
}

}  // namespace

// Starts an estimate if the loaded program has none yet, but does not wait for it; the function
// below does.
std::shared_ptr<const ProgramEstimate> LoadedProgramEstimate()
{
    LoadedSlot().Ensure(LoadedRecords());
    return LoadedSlot().Current();
}
std::shared_ptr<const ProgramEstimate> WaitForLoadedProgramEstimate()
{
    LoadedSlot().Ensure(LoadedRecords());
    return LoadedSlot().Wait();
}

void CycleEstimateStart(std::shared_ptr<const TGcodeData> program, std::size_t from)
{
    CycleSlot().Start(std::move(program));
    CycleClock& c = Cycle();
    std::lock_guard lock(c.mutex);
    // Dropping both makes Remaining build a new object for this run, with its own start time and
    // record.
    c.remaining.reset();
    c.estimate.reset();
    c.start = c.reported = c.Now();
    c.from = c.done = from;
    c.startPct = c.overridePct = RoundHalfEven(MulPosuv * 100);
    c.running = true;
}

void CycleProgress(std::size_t done, double mulPosuv)
{
    CycleClock& c = Cycle();
    std::lock_guard lock(c.mutex);
    c.Report(done, mulPosuv);
}

// Repeats the last reported record with the new factor, so the time left follows an override at
// once and not only after the next record.
void CycleOverride(double mulPosuv)
{
    CycleClock& c = Cycle();
    std::lock_guard lock(c.mutex);
    c.Report(c.done, mulPosuv);
}

void CycleEstimateEnd()
{
    CycleClock& c = Cycle();
    std::lock_guard lock(c.mutex);
    c.running = false;
}

// Returns -1 while no cycle runs or its estimate is not ready, so callers have to test for a
// negative value before showing it.
double CycleRemainingSeconds()
{
    CycleClock& c = Cycle();
    std::lock_guard lock(c.mutex);
    if (!c.running)
        return -1;
    const RemainingTime* r = c.Remaining();
    return r ? r->Left(c.Now()) : -1;
}

// Covers the whole program, even when the run was resumed at a later record.
double CycleEstimateSeconds()
{
    const auto estimate = CycleSlot().Current();
    return estimate ? estimate->total : -1;
}

// Replaces the clock behind all times here; an empty function restores the default. Set it before
// a run starts, as the start time is read from the same clock.
void SetRunClock(std::function<double()> nowSeconds)
{
    CycleClock& c = Cycle();
    std::lock_guard lock(c.mutex);
    c.now = std::move(nowSeconds);
}

}  // namespace mivora
