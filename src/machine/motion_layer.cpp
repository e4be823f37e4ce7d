/*
 * Sends a job's vectors to the unit and works out the numbers that go with them: speed values,
 * braking speeds at junctions and the operator's overrides. OmezPosuv clamps a feed for the
 * machine as a whole, RychlostV turns a speed into the step rate of one vector, and PosliVektor
 * offers the vector until it is taken. They share TH_Run, where NewAbs is the target set
 * beforehand and LastAbs and OldAbs are the last two accepted points.
 */
#include "machine/motion_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/event_log.h"
#include "core/ui_bridge.h"
#include "link/commands.h"
#include "link/transport.h"
#include "machine/clock.h"
#include "machine/estimate.h"

namespace mivora {

// Members are built in the order the class declares them, not in the order listed here. TH_Run and
// TH_RefBodGlob therefore exist before position receives them, and settings_ comes last, so the
// pointer is moved away only after the parts were given it.
MotionLayer::MotionLayer(UiBridge& bridge, std::shared_ptr<const MotionSettings> settings)
    : TH_Bridge(bridge),
      unit(settings),
      position(settings, TH_Run, TH_RefBodGlob),
      outputs(bridge, settings),
      interruption(*this),
      settings_(std::move(settings))
{
    TH_VKorekceJednotka = Settings().VKorekceJednotka;
    TH_SoftLimits = Settings().Referenced;
}

void MotionLayer::CopyFromGlobals()
{
    TH_Run = TakeMotionState();
    TH_NextAbs = NextAbs;
    TH_LastLoc = LastLoc;
    TH_RychloposuvAktivni = RychloposuvAktivni;
    TH_Posuv = Posuv;
    TH_OrigPosuv = OrigPosuv;
    TH_MulPosuv = MulPosuv;
    TH_RefBodGlob = RGlob.RefBodGlob;
    outputs.TakeFromGlobals();
}

void MotionLayer::HandBack() const
{
    HandBackMotionState(TH_Run);
}

uint8_t MotionLayer::PosliV(int32_t v)
{
    uint8_t r = unit.Ip("V" + std::to_string(v));
    if (r == kCmdDone)
        TH_Run.LastV = v;
    return r;
}

bool MotionLayer::RychlostVektoru()
{
    // With TH_VKorekceJednotka set no V is sent at all. Otherwise the value fits only the leg from
    // LastAbs to NewAbs, so NewAbs must be set before the call.
    return TH_VKorekceJednotka || PosliV(RychlostV(TH_Run.LastAbs, TH_Run.NewAbs, TH_Posuv, false)) == kCmdDone;
}

// --- Vectors ---

void MotionLayer::ServeOverrides()
{
    struct Request {
        OperatorRequest request;
        void (MotionLayer::*apply)();
    } requests[] = {{OperatorRequest::SpindleUp, &MotionLayer::OtackyPlus},
                    {OperatorRequest::SpindleDown, &MotionLayer::OtackyMinus},
                    {OperatorRequest::FeedUp, &MotionLayer::PosuvPlus},
                    {OperatorRequest::FeedDown, &MotionLayer::PosuvMinus}};
    for (auto& r : requests) {
        if (Requests().Take(r.request))
            (this->*r.apply)();
        if (CommFailure)
            return;
    }
}

bool MotionLayer::VectorInTravel()
{
    if (!TH_SoftLimits)
        return true;
    const Osy from = position.KrokyNaMm(TH_Run.LastAbs), to = position.KrokyNaMm(TH_Run.NewAbs);
    const TravelAxis axis = MoveLeavesTravel(Settings().TravelLimits, from, to, Settings().TravelSlack);
    if (axis == TravelAxis::None)
        return true;
    char line[160];
    std::snprintf(line, sizeof line, "Err:Soft limit %s: vector to X=%.3f Y=%.3f Z=%.3f not sent", TravelAxisName(axis),
                  to.x, to.y, to.z);
    TLog::Sys(line);
    TH_OutOfTravel = axis;
    // CommFailure makes the sender and its callers stop; TH_OutOfTravel tells this case apart from
    // a broken link.
    CommFailure = true;
    return false;
}

void MotionLayer::PosliVektor(bool navazny)
{
    if (!VectorInTravel())
        return;
    const std::string vector = SegmentText(navazny ? 'C' : 'L', TH_Run.LastAbs, TH_Run.NewAbs);
    // Each round does its side work first and then offers the same text again if the unit was
    // busy. The text can be built once because overrides change speeds, not end points.
    for (;;) {
        double now = NowMs();
        if (now > TH_LastTimePos + Settings().PosInterval) {
            position.CtiPolohuJednou();
            if (CommFailure)
                return;
            TH_LastTimePos = now;
        }
        if (TH_ObsluhaKorekci) {
            ServeOverrides();
            if (CommFailure)
                return;
        }
        if (TakeStop()) {
            uint8_t r = unit.Ip("H");
            if (CommFailure || r > kCmdBusy)
                return;
        }
        if (ReplyFlag)
            return;
        uint8_t r = unit.Ip(vector);
        if (r > kCmdBusy)
            return;
        if (r == kCmdDone) {
            // OldAbs has to be set first; the other way round it would equal LastAbs and the
            // incoming leg would be lost for the junction test.
            TH_Run.OldAbs = TH_Run.LastAbs;
            TH_Run.LastAbs = TH_Run.NewAbs;
            return;
        }
        if (ReplyFlag)
            return;
    }
}

bool MotionLayer::CekejNaStani()
{
    // The zero vector that the unit refuses until every earlier vector is done.
    TH_Run.NewAbs = TH_Run.LastAbs;
    // Once the zero vector is accepted, OldAbs and LastAbs are the same point, so JeNavazny finds
    // no incoming leg and the first vector after a standstill is not continuous.
    const bool stands = PosliSPrerusenim(false);
    if (stands)
        ++TH_Stani;
    return stands;
}

// --- Speeds and junctions ---

int32_t MotionLayer::RychlostV(const OsyInt& from, const OsyInt& to, double speed, bool rapid) const
{
    double v = std::max(speed, Settings().Vmin);
    const double d[3] = {std::fabs(double(to.x) - from.x), std::fabs(double(to.y) - from.y),
                         std::fabs(double(to.z) - from.z)};
    DominantAxis dom = Dominant(from, to);
    if (dom.length == 0)
        return 1000;
    const double kr[3] = {Settings().KrNaMm.x, Settings().KrNaMm.y, Settings().KrNaMm.z};
    double l = double(dom.length), k = kr[dom.axis];
    double m = RoundHalfEven(v * k);
    // At 45 degrees, a Rychloposuv of 100 mm/s and 100 steps/mm allow cos 45 x 10000 = 7071
    // steps/s on the dominant axis instead of 10000. With one axis moving the angle is 0 and the
    // rate stays.
    if (rapid && d[2] == 0) {
        // A diagonal rapid keeps its path speed at the rapid speed.
        double a = std::atan(std::min(d[0], d[1]) / std::max(d[0], d[1]));
        if (a > 0) {
            double diagonal = RoundHalfEven(std::cos(a) * Settings().Rychloposuv * k);
            if (diagonal < m)
                m = diagonal;
        }
    }
    // t is the time of the vector, and an axis above its limit stretches it. For 3000 by 4000
    // steps at 5000 steps/s, t is 0.8 s and X runs at 3750; an X limit of 2500 makes t 1.2 s and V
    // 4000 / 1.2 = 3333. All axes slow down together, so the direction is kept.
    double t = l / m;
    OsyInt limit = position.MmNaKroky(Settings().VMax);
    const double lim[3] = {double(limit.x), double(limit.y), double(limit.z)};
    // The unit multiplies a feed's V by the override: above 100 % the axes run faster
    // than V says, and the limits hold for that. Rapids run at 100 %.
    const double factor = rapid ? 1.0 : std::max(TH_MulPosuv, 1.0);
    for (int a = 0; a < 3; ++a)
        if (d[a] * factor / t > lim[a])
            t = d[a] * factor / lim[a];
    int32_t V = RoundHalfEven(l / t);
    if (!rapid) {
        // The unit multiplies V by the override; the bounds hold for the product.
        if (V * TH_MulPosuv < Settings().MinPulsu)
            V = static_cast<int32_t>(std::trunc(Settings().MinPulsu / TH_MulPosuv));
        // Truncating keeps the product within the bound: 20000 at 150 % gives 13333, which runs at
        // 19999.5.
        if (V * TH_MulPosuv > Settings().MaxPulsu)
            V = static_cast<int32_t>(std::trunc(Settings().MaxPulsu / TH_MulPosuv));
    }
    return V;
}

namespace {

// The machine's limits of a speed (mm/s): the fastest axis, the lowest speed and the
// unit's step rates on every axis. True when `speed` was changed.
bool OmezNaStroj(const MotionLayer& m, double& speed)
{
    bool changed = false;
    auto set = [&](double value) {
        speed = value;
        changed = true;
    };
    double vmax = std::max({m.Settings().VMax.x, m.Settings().VMax.y, m.Settings().VMax.z});
    if (speed > vmax)
        set(vmax);
    if (speed < m.Settings().Vmin)
        set(m.Settings().Vmin);
    // The axis with the most steps per mm decides: MaxPulsu 20000 and 200 steps/mm bring the speed
    // down to 100 mm/s. The bounds are applied in sequence, so where two conflict the later one
    // wins.
    for (float kr : {m.Settings().KrNaMm.x, m.Settings().KrNaMm.y, m.Settings().KrNaMm.z})
        if (speed * kr > m.Settings().MaxPulsu)
            set(m.Settings().MaxPulsu / double(kr));
    if (speed * m.Settings().MinKrNaMm < m.Settings().MinPulsu)
        set(m.Settings().MinPulsu / m.Settings().MinKrNaMm);
    return changed;
}

}  // namespace

bool MotionLayer::OmezPosuv(double& feed) const
{
    bool changed = OmezNaStroj(*this, feed);
    // Above 100 % the unit runs the feed times the override: that speed too stays within.
    double running = feed * TH_MulPosuv;
    // A feed of 60 mm/s at 150 % would run at 90; with a limit of 80 it becomes 80 / 1.5 = 53.3.
    if (TH_MulPosuv > 1 && OmezNaStroj(*this, running)) {
        feed = running / TH_MulPosuv;
        changed = true;
    }
    return changed;
}

bool MotionLayer::JeNavazny(const OsyInt& next, const OsyInt& last, const OsyInt& old) const
{
    return mivora::JeNavazny(next, last, old, Settings().MezniUhel);
}

int32_t MotionLayer::BrzdnaProJunction() const
{
    int64_t ln = Dominant(TH_Run.NewAbs, TH_NextAbs).length;
    int64_t lc = Dominant(TH_Run.LastAbs, TH_Run.NewAbs).length;
    if (ln == 0 || lc == 0)
        return 0;
    const double kr[3] = {Settings().KrNaMm.x, Settings().KrNaMm.y, Settings().KrNaMm.z};
    const double ss[3] = {Settings().VmaxSS.x, Settings().VmaxSS.y, Settings().VmaxSS.z};
    const double out[3] = {double(TH_NextAbs.x) - TH_Run.NewAbs.x, double(TH_NextAbs.y) - TH_Run.NewAbs.y,
                           double(TH_NextAbs.z) - TH_Run.NewAbs.z};
    const double in[3] = {double(TH_Run.NewAbs.x) - TH_Run.LastAbs.x, double(TH_Run.NewAbs.y) - TH_Run.LastAbs.y,
                          double(TH_Run.NewAbs.z) - TH_Run.LastAbs.z};
    // Each axis may jump by its start/stop rate; the larger its change of direction, the
    // slower the path must be at the junction.
    double b = Settings().MaxPulsu;
    for (int a = 0; a < 3; ++a) {
        // Each leg is divided by its own dominant length, so e goes from 0 for an unchanged
        // direction to 2 for a reversal. With 5 mm/s and 100 steps/mm, a right-angle turn from X
        // to Y gives e = 1 and 500 steps/s, a reversal 250.
        double e = std::fabs(out[a] / double(ln) - in[a] / double(lc));
        double limit = e > 0.01 ? RoundHalfEven(ss[a] * kr[a]) / e : double(Settings().MaxPulsu);
        b = std::min(b, limit);
    }
    int32_t result = RoundHalfEven(b);
    result = std::min(result, Settings().MaxPulsu);
    return std::max(result, Settings().MinPulsu);
}

void MotionLayer::NastavBrzdnou()
{
    if (Dominant(TH_Run.NewAbs, TH_NextAbs).length == 0 || Dominant(TH_Run.LastAbs, TH_Run.NewAbs).length == 0)
        return;
    int32_t b = BrzdnaProJunction();
    // The comparison is with the value last sent, not the last one computed, so small changes add
    // up until they leave the band and are sent.
    if (BrzdnaMimoPasmo(TH_Run.BrzdnaRychlost, b, Settings().VelMaxChange)) {
        TH_Run.BrzdnaRychlost = b;
        unit.Ip("B" + std::to_string(b));
        TH_Run.LastB = b;
    }
}

// --- Interpolator modes ---

bool MotionLayer::RezimRychloposuvu(char adr, double acc, double kmin, double sv)
{
    return SpeedSetup(adr, 'N', false, acc, kmin, sv, TH_LastA);
}

bool MotionLayer::RezimPosuvu(char adr, bool vk, double acc, double kmin, double sv)
{
    return SpeedSetup(adr, vk ? 'K' : 'N', true, acc, kmin, sv, TH_LastA);
}

// --- Overrides ---

void MotionLayer::NastavKorekciPosuvu(double mul)
{
    TH_MulPosuv = mul;
    // Starting again from the ordered feed keeps clamping from piling up: 60 mm/s lowered to 53.3
    // at 150 % is 60 again at 100 %. TH_MulPosuv is set before because OmezPosuv reads it.
    TH_Posuv = TH_OrigPosuv;
    OmezPosuv(TH_Posuv);  // an F lowered for a higher override may run faster now
    // In rapid mode the unit runs at 100 %; the factor is sent when feed mode is armed.
    if (!TH_RychloposuvAktivni && unit.Ip("XM" + std::to_string(RoundHalfEven(TH_MulPosuv * 100))) != kCmdDone)
        return;
    if (TH_ObsluhaKorekci)
        CycleOverride(TH_MulPosuv);  // the time left follows at once, not at the end of the record
    zobrazPosuv();
}

void MotionLayer::PosuvPlus()
{
    double f = TH_MulPosuv + Settings().ZmenaPosuvu / 100;
    double probe = f * TH_OrigPosuv;
    // A step that would exceed the machine's limits is ignored, not clamped; probe is only a copy,
    // and its clamped value is thrown away.
    if (f < 9.999999 && !OmezNaStroj(*this, probe))
        NastavKorekciPosuvu(std::min(f, 9.99));
}

void MotionLayer::PosuvMinus()
{
    double f = TH_MulPosuv - Settings().ZmenaPosuvu / 100;
    if (f > 0.010001)
        NastavKorekciPosuvu(std::max(f, 0.01));
}

void MotionLayer::OtackyPlus()
{
    double g = outputs.TH_MulOtacky + Settings().ZmenaOtacek / 100;
    // The resulting speed is tested, not just the factor: 12000 at 110 % is 13200, so with
    // MaxOtacky 13000 the request does nothing.
    if (g <= 10.0 && RoundHalfEven(g * outputs.TH_OrigOtacky) <= outputs.TH_Vreteno.MaxOtacky)
        NastavKorekciOtacek(g);
}

void MotionLayer::OtackyMinus()
{
    double g = outputs.TH_MulOtacky - Settings().ZmenaOtacek / 100;
    if (g >= 0.1 && RoundHalfEven(g * outputs.TH_OrigOtacky) >= outputs.TH_Vreteno.MinOtacky)
        NastavKorekciOtacek(g);
}

void MotionLayer::NastavKorekciOtacek(double mul)
{
    outputs.TH_MulOtacky = mul;
    outputs.VretenoSpeed(outputs.TH_Vreteno.LastDir, false);  // the new speed, without a dwell
}

void MotionLayer::zobrazPosuv()
{
    char feed[64];
    if (Settings().FeedUnitmmpm)
        std::snprintf(feed, sizeof feed, "%7.0f [mm/min]", TH_Posuv * 60 * TH_MulPosuv);
    else
        std::snprintf(feed, sizeof feed, "%5.2f [mm/s]", TH_Posuv * TH_MulPosuv);
    TH_Bridge.ShowFeed(feed, std::to_string(RoundHalfEven(TH_MulPosuv * 100)) + " %");
}

}  // namespace mivora
