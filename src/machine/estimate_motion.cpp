// The machining-time estimate's motion model: the cycle's records run through the motion
// layer's arithmetic on a unit that only keeps time, plus the dwells, tool changes and park.
#include "machine/estimate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/extra_settings.h"
#include "core/machine_state.h"
#include "core/speed_profile.h"
#include "core/ui_bridge.h"
#include "link/commands.h"
#include "machine/cycle.h"
#include "machine/measurement.h"
#include "machine/motion_layer.h"
#include "machine/motion_math.h"
#include "machine/outputs.h"
#include "machine/record_kinds.h"
#include "nc/arc_sweep.h"

namespace mivora {

// The motion layer's own arithmetic (speed values, junction braking, corners, conversions)
// with a unit that only keeps time: what the cycle would send is queued here as profile
// vectors, and every wait for standstill runs the queue through the speed profile.
struct EstimateSetup : MotionLayer, LookAhead {
    explicit EstimateSetup(std::shared_ptr<const MotionSettings> settings)
        : MotionLayer(HeadlessUiBridge(), std::move(settings))
    {
        SetLookAhead(this);
    }

    bool PristiBod(std::size_t from, const Osy& current, OsyInt& next) const override
    {
        Osy point;
        if (!NextCutPoint(*program, from, current, TH_Aplane, Settings().OsOut, point))
            return false;
        next = position.ProgramNaKroky(point);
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

void EstimateSetupDeleter::operator()(EstimateSetup* setup) const
{
    delete setup;
}

EstimateSetupPtr CaptureEstimateSetup(double mulPosuv)
{
    auto settings = std::make_shared<MotionSettings>(*TakeMotionSettings());
    // Without a unit connected since start its highest rate is unknown: the usual one.
    constexpr int32_t kUsualMaxStepRate = 100000;
    if (settings->MaxPulsu <= 0)
        settings->MaxPulsu = kUsualMaxStepRate;
    EstimateSetupPtr s(new EstimateSetup(std::move(settings)));
    s->CopyFromGlobals();
    s->TH_SoftLimits = false;  // the estimate sends nothing
    s->TH_RychloposuvAktivni = true;
    // As the start of a cycle leaves them (PrepareSharedState).
    s->TH_Run.LastAbs = s->TH_Run.NewAbs = s->TH_Run.OldAbs = CountPos;
    s->TH_Posuv = s->TH_OrigPosuv = 100.0;
    s->TH_MulPosuv = mulPosuv;
    s->outputs.TH_MulOtacky = 1.0;
    s->outputs.TH_OrigOtacky = Vreteno.MinOtacky;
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
    return {CaptureEstimateSetup(0.5), CaptureEstimateSetup(2.0)};
}

namespace {

double Seconds(int64_t ticks)
{
    return static_cast<double>(ticks) * kProfileTick;
}

// The loader refuses arcs of more chords, but the chord tolerance may have been lowered
// since (to 0, countless chords): the walk of one arc stays bounded all the same.
ArcPlan BoundedChords(ArcPlan arc)
{
    constexpr int kMostChords = static_cast<int>(kMaxArcChords);
    if (arc.n > kMostChords) {
        arc.dh = arc.dh * arc.n / kMostChords;
        arc.n = kMostChords;
        arc.delta = arc.sweep / arc.n;
    }
    return arc;
}

class Estimator {
public:
    Estimator(const TGcodeData& program, EstimateSetup& s) : p_(program), s_(s)
    {
        s_.program = &program;
        e_.recordEnd.assign(program.size(), 0);
        e_.feedEnd.assign(program.size(), 0);
        e_.atRest.assign(program.size(), false);
        tools_.assign(program.size(), 0);
        e_.overridePct = RoundHalfEven(s_.TH_MulPosuv * 100);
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
            tools_[i_] = tool_;
            e_.atRest[i_] = path_.empty();
        }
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
        const DominantAxis d = Dominant(s_.TH_Run.LastAbs, to);
        if (d.length == 0) {  // a zero vector waits until the unit stands
            Wait();
            return;
        }
        const double dx = double(to.x) - s_.TH_Run.LastAbs.x, dy = double(to.y) - s_.TH_Run.LastAbs.y,
                     dz = double(to.z) - s_.TH_Run.LastAbs.z;
        const double euclid = std::sqrt(dx * dx + dy * dy + dz * dz);
        path_.push_back({double(d.length), double(d.length) / euclid, continuous, unitV_, unitPathMode_, unitB_});
        owner_.push_back({i_, feed});
        s_.TH_Run.OldAbs = s_.TH_Run.LastAbs;
        s_.TH_Run.LastAbs = to;
    }

    // The zero vector the unit takes only once it stands: what is queued runs to its end.
    void Wait()
    {
        s_.TH_Run.NewAbs = s_.TH_Run.LastAbs;
        s_.TH_Run.OldAbs = s_.TH_Run.LastAbs;
        if (path_.empty())
            return;
        const ProfileUnit unit{unitAccel_, unitOverride_, s_.Settings().MaxPulsu, s_.delayMs};
        Profile(unit);
        for (std::size_t k = 0; k < path_.size(); ++k) {
            const double t = Seconds(ticks_[k]);
            clock_ += t;
            if (owner_[k].feed)
                feedClock_ += t;
            MarkEnd(owner_[k].record);
        }
        clock_ += PollOvershoot();
        path_.clear();
        owner_.clear();
    }

    // The cycle learns that the unit stands by asking with the zero vector, which the unit
    // refuses while it moves; each refusal costs the station's pause (ErrSleep) before it
    // asks again. The motion still queued when it starts asking (at most a queue's worth)
    // ends somewhere within a pause: half a pause on average, the rest of it when shorter.
    double PollOvershoot() const
    {
        const double pause = s_.Settings().ErrSleep / 1000.0;
        if (pause <= 0)
            return 0;
        constexpr std::size_t kQueued = 32;  // vectors the unit holds
        double queued = 0;
        for (std::size_t k = path_.size() > kQueued ? path_.size() - kQueued : 0; k < path_.size(); ++k)
            queued += Seconds(ticks_[k]);
        return queued >= pause ? pause / 2 : pause - queued;
    }

    // Programs repeat their short paths (a rapid's legs, a line between corners) many
    // times over: those are run through the profile once.
    void Profile(const ProfileUnit& unit)
    {
        constexpr std::size_t kRemembered = 4;
        if (path_.size() > kRemembered) {
            RunPath(path_, unit, &ticks_);
            return;
        }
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

    void MarkEnd(std::size_t record)
    {
        if (record < e_.recordEnd.size()) {
            e_.recordEnd[record] = clock_;
            e_.feedEnd[record] = feedClock_;
        }
    }

    void Dwell(int32_t ms)
    {
        if (ms <= 0)
            return;
        clock_ += ms / 1000.0;
        e_.dwells += ms / 1000.0;
    }

    void SetB(int32_t b)
    {
        s_.TH_Run.BrzdnaRychlost = b;
        s_.TH_Run.LastB = b;
        unitB_ = b;
    }

    void RapidMode()
    {
        unitPathMode_ = false;
        unitAccel_ = AccelerationValue(s_.Settings().AkceleraceG0, s_.Settings().MinKrNaMm) * 1000.0;
    }

    // --- The cycle's records ---
    void Record(const RGcodeLine& r)
    {
        if (IsToolChangeRecord(r))
            toolSkip_ = !s_.tablayer[r.Code].Use;
        if (toolSkip_)
            return;
        if (r.CType == kCtG && r.Code >= 17 && r.Code <= 19) {
            s_.TH_Aplane = uint8_t(r.Code - 16);
            return;
        }
        if (s_.TH_RychloposuvAktivni && IsCutRecord(r))
            FeedMode();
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
            Dwell(static_cast<int32_t>(std::trunc(r.XYZ.x * 1000.0)));
        }
        MarkEnd(i_);
    }

    void FeedMode()
    {
        Wait();
        s_.TH_RychloposuvAktivni = false;
        Dwell(StartDwellLeft(s_.outputs.TH_Vreteno.StartDwell, spindleOnAt_));
        Dwell(StartDwellLeft(s_.outputs.TH_Chlazeni.StartDwell, coolantOnAt_));
        Dwell(StartDwellLeft(s_.outputs.TH_Ofuk.StartDwell, airOnAt_));
        unitOverride_ = RoundHalfEven(s_.TH_MulPosuv * 100);
        unitPathMode_ = s_.TH_VKorekceJednotka;
        unitAccel_ = AccelerationValue(s_.Settings().Akcelerace, s_.Settings().MinKrNaMm) * 1000.0;
        unitV_ = RoundHalfEven(s_.TH_Posuv * s_.Settings().MinKrNaMm);
    }

    // What is left of a start dwell begun at `onAt` (s of the estimate's clock), as the
    // cycle counts it in whole seconds.
    int32_t StartDwellLeft(double startDwell, double onAt) const
    {
        if (onAt < 0)
            return 0;
        constexpr double kDay = 86400;
        return ZbytekProdlevy(startDwell, 1 + onAt / kDay, 1 + clock_ / kDay) * 1000;
    }

    void VectorSpeed()
    {
        if (!s_.TH_VKorekceJednotka)
            unitV_ = s_.RychlostV(s_.TH_Run.LastAbs, s_.TH_Run.NewAbs, s_.TH_Posuv, false);
    }

    void Line(const RGcodeLine& r)
    {
        const Osy target = WithGiven(s_.TH_LastLoc, r.XYZ);
        s_.TH_LastLoc = target;
        s_.TH_Run.NewAbs = s_.position.ProgramNaKroky(target);
        const bool c = s_.JeNavazny(s_.TH_Run.NewAbs, s_.TH_Run.LastAbs, s_.TH_Run.OldAbs);
        bool joins = false;
        if (s_.PristiBod(i_ + 1, target, s_.TH_NextAbs)) {
            joins = s_.JeNavazny(s_.TH_NextAbs, s_.TH_Run.NewAbs, s_.TH_Run.LastAbs);
            Braking();
        }
        if (!joins)
            SetB(100);
        VectorSpeed();
        Queue(s_.TH_Run.NewAbs, c, true);
        if (!joins)
            Wait();
    }

    void Braking()
    {
        if (Dominant(s_.TH_Run.NewAbs, s_.TH_NextAbs).length == 0 ||
            Dominant(s_.TH_Run.LastAbs, s_.TH_Run.NewAbs).length == 0)
            return;
        const int32_t b = s_.BrzdnaProJunction();
        if (BrzdnaMimoPasmo(s_.TH_Run.BrzdnaRychlost, b, s_.Settings().VelMaxChange))
            SetB(b);
    }

    void Rapid(const RGcodeLine& r)
    {
        Wait();
        s_.TH_RychloposuvAktivni = true;
        laserOnAt_ = -1;
        RapidMode();
        unitOverride_ = 100;
        const Osy target = WithGiven(s_.TH_LastLoc, r.XYZ);
        s_.TH_LastLoc = target;
        RapidTo(s_.position.ProgramNaKroky(target), false);
    }

    // Rapid legs, Z first when rising and last when sinking; with `wait` always two legs
    // and a wait for standstill after them.
    void RapidTo(const OsyInt& target, bool wait)
    {
        SetB(100);
        const RapidLegs legs = PlanRapid(s_.TH_Run.LastAbs, target, wait);
        for (int k = 0; k < legs.count; ++k) {
            unitV_ = s_.RychlostV(s_.TH_Run.LastAbs, legs.leg[k], s_.Settings().Rychloposuv, true);
            Queue(legs.leg[k], false, false);
        }
        s_.TH_Run.NewAbs = target;
        if (wait)
            Wait();
    }

    void Arc(const RGcodeLine& r)
    {
        const uint8_t plane = s_.TH_Aplane;
        const Osy start = s_.TH_LastLoc;
        const Osy end = WithGiven(start, r.XYZ);
        const Osy centre = WithGiven(start, r.IJK);
        const bool cw = r.Code == 2;
        const ArcPlan arc = BoundedChords(PlanArc(plane, start, centre, end, cw, s_.Settings().OsOut));
        s_.TH_Run.NewAbs =
            s_.position.ProgramNaKroky(PrvniBodOblouku(plane, start, centre, end, cw, s_.Settings().OsOut));
        SetB(s_.RychlostV(s_.TH_Run.LastAbs, s_.TH_Run.NewAbs, arc.r * s_.Settings().VmaxR1, false));
        for (int k = 1; k <= arc.n; ++k) {
            s_.TH_Run.NewAbs = s_.position.ProgramNaKroky(ArcPoint(arc, k));
            if (k == arc.n && s_.PristiBod(i_ + 1, end, s_.TH_NextAbs))
                Braking();
            VectorSpeed();
            Queue(s_.TH_Run.NewAbs, s_.JeNavazny(s_.TH_Run.NewAbs, s_.TH_Run.LastAbs, s_.TH_Run.OldAbs), true);
        }
        s_.TH_LastLoc = end;
    }

    void Feed(double f)
    {
        s_.TH_OrigPosuv =
            std::min(f, double(std::max({s_.Settings().VMax.x, s_.Settings().VMax.y, s_.Settings().VMax.z})));
        s_.TH_Posuv = s_.TH_OrigPosuv;
        s_.OmezPosuv(s_.TH_Posuv);
        unitV_ = RoundHalfEven(s_.TH_Posuv * s_.Settings().MinKrNaMm);
    }

    // --- Spindle and outputs, as outputs.cpp switches them ---
    void Spindle(uint8_t dir, bool dwell)
    {
        RVreteno& v = s_.outputs.TH_Vreteno;
        if (dir == 5 && v.LastDir == 5)
            return;
        v.Otacky = RoundHalfEven(s_.outputs.TH_MulOtacky * s_.outputs.TH_OrigOtacky);
        if (v.Otacky == 0 && dir != 5) {
            v.LastDir = dir;
            return;
        }
        const bool start = dir == 3 && v.LastDir == 5 && spindleOnAt_ < 0;
        const bool stop = dir == 5 && (v.LastDir == 3 || v.LastDir == 4);
        if (start) {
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
        s_.outputs.TH_OrigOtacky = RoundHalfEven(rpm);
        if (spindleOnAt_ >= 0 && RoundHalfEven(s_.outputs.TH_MulOtacky * s_.outputs.TH_OrigOtacky) == 0) {
            Wait();
            Spindle(5, true);
        } else {
            Spindle(s_.outputs.TH_Vreteno.LastDir, true);
        }
    }

    void OutputOn(double& onAt, const ROut& out, bool dwell)
    {
        if (onAt >= 0)
            return;
        onAt = clock_;
        if (dwell)
            Dwell(static_cast<int32_t>(std::trunc(out.StartDwell * 1000)));
    }

    void MCode(int32_t code)
    {
        if (code == 0 || code == 1 || code == 3 || code == 5 || code == 7 || code == 8 || code == 9)
            Wait();
        if (code == 3)
            Spindle(3, true);
        if (code == 5)
            Spindle(5, true);
        if (code == 7)
            OutputOn(airOnAt_, s_.outputs.TH_Ofuk, true);
        if (code == 8)
            OutputOn(coolantOnAt_, s_.outputs.TH_Chlazeni, true);
        if (code == 9)
            coolantOnAt_ = airOnAt_ = -1;
        const RConfig& c = s_.config;
        if (code == c.LaserOn || code == c.LaserOff || code == c.OfukOn || code == c.OfukOff)
            Wait();
        if (code == c.LaserOn)
            OutputOn(laserOnAt_, s_.outputs.TH_Laser, true);
        if (code == c.LaserOff)
            laserOnAt_ = -1;
        if (code == c.OfukOn)
            OutputOn(airOnAt_, s_.outputs.TH_Ofuk, false);
        if (code == c.OfukOff)
            airOnAt_ = -1;
    }

    // --- Tool change and park, as tool_change.cpp and the cycle's end drive them ---
    void ToolChange(int32_t tool)
    {
        Wait();
        const double before = clock_;
        tool_ = tool;
        Spindle(5, spindleOnAt_ >= 0);
        coolantOnAt_ = airOnAt_ = laserOnAt_ = -1;
        SetB(100);
        RapidMode();
        unitOverride_ = 100;
        SetB(s_.Settings().MaxPulsu);
        OsyInt lifted = s_.TH_Run.LastAbs;
        lifted.z = 0;
        RapidTo(lifted, true);
        OsyInt change = s_.TH_Run.LastAbs;
        if (s_.vymena.PosTool.Contains(tool)) {
            const OsyInt p = s_.position.MmNaKroky(s_.vymena.PosTool[tool]);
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
        const Osy here = s_.position.KrokyNaMm(s_.TH_Run.LastAbs);
        s_.TH_LastLoc = {here.x - s_.TH_RefBodGlob.x, here.y - s_.TH_RefBodGlob.y, here.z - s_.TH_RefBodGlob.z};
        e_.toolChanges += clock_ - before;
    }

    // The new tool on the fixed sensor, with the measurement's own moves: to the measuring
    // position when it drives there, down until the contact closes, the pause, up until it
    // opens (as far as the stop overran it), the pause, back up to the measuring height.
    // The contact is taken where the last tool met it, else at the lowest point it may be.
    void Measurement()
    {
        RSens sensor = s_.pevnySens;
        sensor.Start = MergedStart(sensor, s_.position.KrokyNaMm(s_.TH_Run.LastAbs));
        const MeasurementMoves moves = PlanMeasurement(s_, sensor, s_.limity);
        if (sensor.AutoPos)
            RapidTo(s_.position.MmNaKroky(moves.start), true);
        const float contact = s_.vymena.ProvedenoPrvniMereni
                                  ? std::max(moves.lowestZ, float(s_.vymena.PrvniMereni + sensor.Thick))
                                  : moves.lowestZ;
        ZMove(contact, moves.approachRate);
        clock_ += moves.settleMs / 1000.0;
        const double overrun = double(moves.approachRate) * moves.approachRate / (2 * unitAccel_);
        ZMove(contact + float(overrun / s_.Settings().KrNaMm.z), moves.backOffRate);
        clock_ += moves.settleMs / 1000.0;
        ZMove(moves.start.z, moves.returnRate);
    }

    // Z alone to `z` (machine mm) at `rate`, to a standstill.
    void ZMove(float z, int32_t rate)
    {
        OsyInt to = s_.TH_Run.LastAbs;
        to.z = s_.position.MmNaKroky({0, 0, z}).z;
        unitV_ = rate;
        Queue(to, false, false);
        Wait();
    }

    void Park()
    {
        s_.TH_Run.FyzickaPoloha = s_.position.KrokyNaMm(s_.TH_Run.LastAbs);
        if (s_.VParkovaciPoloze())
            return;
        RapidMode();
        unitOverride_ = 100;
        RapidTo(s_.position.MmNaKroky(s_.ParkovaciCil()), true);
    }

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
    double spindleOnAt_ = -1, coolantOnAt_ = -1, airOnAt_ = -1, laserOnAt_ = -1;
};

}  // namespace

ProgramEstimate EstimateProgram(const TGcodeData& program, EstimateSetupPtr setup, OverrideSetups overrides,
                                const std::atomic<bool>* cancel)
{
    ProgramEstimate e = Estimator(program, *setup).Run(cancel);
    if (overrides.half && overrides.twice) {
        e.feedEndHalf = Estimator(program, *overrides.half).Run(cancel).feedEnd;
        e.feedEndTwice = Estimator(program, *overrides.twice).Run(cancel).feedEnd;
    }
    if (cancel && *cancel)
        return {};
    return e;
}

}  // namespace mivora
