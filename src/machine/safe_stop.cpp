#include "machine/safe_stop.h"

#include <string>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/commands.h"
#include "link/transport.h"
#include "machine/clock.h"
#include "machine/machine_supervisor.h"
#include "machine/motion_layer.h"

namespace mivora {
namespace {

constexpr uint8_t kMotionBit = 0x40;   // "SR6": a motion is in progress
constexpr uint8_t kOutputBits = 0x0F;  // spindle, laser, coolant, air blow; a set bit is off
constexpr int kPollMs = 10;

enum class Motion { Moving, Still, Unknown };

Motion ReadMotion(char ipAdr)
{
    CommFailure = false;
    uint8_t sr6 = 0;
    if (!ReadRegisterByte(ipAdr, "SR6", sr6))
        return Motion::Unknown;
    return (sr6 & kMotionBit) ? Motion::Moving : Motion::Still;
}

bool SendStop(char ipAdr)
{
    CommFailure = false;
    return SendCmd(std::string(1, ipAdr) + "H") == kCmdDone;
}

// `step` again until it succeeds, until `until`: on a noisy or dead line a step of the stop
// gets the whole time the stop may take, not only the attempts of one command.
template <class Step>
bool Persist(double until, Step step)
{
    for (;;) {
        CommFailure = false;
        if (step())
            return true;
        if (NowMs() >= until)
            return false;
        SleepMs(kPollMs);
    }
}

// "H" until the unit takes it, for at most `ms`.
bool StopUntilAnswered(char ipAdr, int ms)
{
    return Persist(NowMs() + ms, [ipAdr] { return SendStop(ipAdr); });
}

// After "H" the unit holds the rest of its path (its "SR6" still reports the motion until
// "D" drops it): the axes stand once two position reads agree.
bool AwaitStop(MotionLayer& m, double until)
{
    OsyInt previous{};
    bool first = true;
    for (;;) {
        CommFailure = false;
        OsyInt counts;
        if (ReadCounter(m.Settings().CntAdr, counts) == PositionRead::kRead) {
            if (!first && counts == previous)
                return true;
            previous = counts;
            first = false;
        }
        if (NowMs() >= until)
            return false;
        SleepMs(kPollMs);
    }
}

// With the path dropped, "SR6" must show no motion.
bool AwaitStandstill(char ipAdr, double until)
{
    for (;;) {
        if (ReadMotion(ipAdr) == Motion::Still)
            return true;
        if (NowMs() >= until)
            return false;
        SleepMs(kPollMs);
    }
}

}  // namespace

namespace {

// The outputs off and the converter to 0, each again until the unit took it or `ms` passed.
bool OutputsOff(MotionLayer& m, int ms)
{
    const double until = NowMs() + ms;
    const bool outputs =
        Persist(until, [&m] { return WriteOutputs(m.Settings().IpAdr, m.outputs.TH_Port0) == kCmdDone; });
    const bool converter =
        m.Settings().FrekvAdr == 'N' || Persist(until, [&m] {
            return SendSpindleSpeed(m.Settings().FrekvAdr, 0, m.outputs.TH_Vreteno.MaxOtacky) == kCmdDone;
        });
    if (!outputs || !converter)
        TLog::Sys("Err:Outputs off not confirmed");
    return outputs && converter;
}

}  // namespace

bool SwitchEverythingOff(MotionLayer& m, bool dwell, int linkRetryMs)
{
    const bool spindleWasOn = RStatus.SpindleActive || m.outputs.TH_Vreteno.LastDir != 5;
    m.outputs.TH_Port0 = uint8_t(m.outputs.TH_Port0 | kOutputBits);
    const bool off = OutputsOff(m, linkRetryMs);
    for (std::atomic<bool>* active :
         {&RStatus.SpindleActive, &RStatus.LaserActive, &RStatus.CoolantActive, &RStatus.AirBlowActive})
        *active = false;
    m.outputs.TH_Vreteno.LastDir = 5;
    m.outputs.TH_Vreteno.OnTime = 0;
    m.outputs.TH_Chlazeni.OnTime = m.outputs.TH_Ofuk.OnTime = m.outputs.TH_Laser.OnTime = 0;
    TLog::Sys("Sys:Outputs off, converter 0");
    if (dwell && spindleWasOn)
        m.outputs.CekejProdlevu(int(m.outputs.TH_Vreteno.StopDwell * 1000), false);
    return off;
}

namespace {

SafeEnd Alarm(MotionLayer& m, std::string_view why, SafeEnd end)
{
    SendStop(m.Settings().IpAdr);
    CommFailure = true;
    TLog::Sys(std::string("Err:Standstill not confirmed (") + std::string(why) + ")");
    Supervisor().RaiseAlarm(end == SafeEnd::NoLink ? "jednotka KPX neodpovídá" : "stroj se nepodařilo zastavit");
    if (end == SafeEnd::NoLink && RStatus.RefStatus == 2) {
        // Nothing can show that the unit kept its position counter through the silence.
        RStatus.RefStatus = 0;
        TLog::Sys("Err:Reference lost, the unit did not answer");
    }
    return end;
}

}  // namespace

int LinkStopRetryMs()
{
    return 5 * (RGlob.ErrAtempts + 1) * RGlob.TimeLimitCmd;
}

SafeEnd MakeSafe(MotionLayer& m, std::string_view why, const SafeStopOptions& options)
{
    const bool failedBefore = CommFailure;
    TLog::Sys(std::string("Sys:Make safe (") + std::string(why) + ")");
    SetPacketMode(false);  // nothing of ours may still wait to go out
    Motion motion = ReadMotion(m.Settings().IpAdr);
    if (motion == Motion::Unknown && options.linkRetryMs > 0) {
        // A dead line: the stop is repeated until the unit answers.
        if (StopUntilAnswered(m.Settings().IpAdr, options.linkRetryMs))
            motion = Motion::Moving;  // stopped, standstill still to be read
    }
    if (motion == Motion::Unknown)
        return Alarm(m, why, SafeEnd::NoLink);
    const double until = NowMs() + options.standstillMs;
    if (motion == Motion::Moving || options.stop) {
        if (!StopUntilAnswered(m.Settings().IpAdr, options.linkRetryMs))
            return Alarm(m, why, SafeEnd::NoLink);
        if (!AwaitStop(m, until))
            return Alarm(m, why, SafeEnd::StillMoving);
    }
    if (!Persist(NowMs() + options.linkRetryMs, [&m] { return m.unit.Ip("D") == kCmdDone; }))
        return Alarm(m, why, SafeEnd::NoLink);
    if (!AwaitStandstill(m.Settings().IpAdr, until))
        return Alarm(m, why, SafeEnd::StillMoving);
    if (!SwitchEverythingOff(m, options.spindleDwell, options.linkRetryMs))
        return Alarm(m, why, SafeEnd::NoLink);
    m.position.CtiPolohu();
    if (CommFailure)
        return Alarm(m, why, SafeEnd::NoLink);
    m.TH_Run.LastAbs = m.TH_Run.NewAbs = m.TH_Run.OldAbs = m.TH_Run.CountPos;
    CommFailure = failedBefore;
    return SafeEnd::Standing;
}

}  // namespace mivora
