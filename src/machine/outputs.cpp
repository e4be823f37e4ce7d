/*
 * Switches the spindle, coolant, air blow and laser through one shared output byte, and times the
 * dwells that follow. A job loads its copies with TakeFromGlobals, switches by changing a bit of
 * its byte and sending the whole byte, and gives the run-time values back with HandBack. Switching
 * on stamps OnTime, from which the DoplnProdlevu methods later work out how much of a start dwell
 * is left. The configuration dialog's test switch works on the globals directly.
 */
#include "machine/outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/event_log.h"
#include "core/ui_bridge.h"
#include "link/commands.h"
#include "link/transport.h"
#include "machine/clock.h"
#include "machine/motion_math.h"
#include "machine/unit_reads.h"

namespace mivora {

const OutputKind kChlazeniOut{
    2, &RStatusRecord::CoolantActive, &MotionOutputs::TH_Chlazeni, &Chlazeni, "Coolant ON", "Coolant OFF"};
const OutputKind kOfukOut{
    3, &RStatusRecord::AirBlowActive, &MotionOutputs::TH_Ofuk, &Ofuk, "Airblow ON", "Airblow OFF"};
const OutputKind kLaserOut{1, &RStatusRecord::LaserActive, &MotionOutputs::TH_Laser, &Laser, "Laser ON", "Laser Off"};

namespace {

// Bits 1 to 3 of the same byte belong to the laser, coolant and air blow.
constexpr uint8_t kSpindleBit = 0;
constexpr uint8_t kSpindleOn = 3;
constexpr uint8_t kSpindleOff = 5;

std::string OutputLine(const char* text, const char* phase)
{
    return std::string("Sys:Output=") + text + phase;
}

void SetBit(uint8_t& port, uint8_t bit, bool off)
{
    // The outputs are active low, so switching off sets the bit: with port 0x0F, bit 2 on gives
    // 0x0B, and off gives 0x0F again.
    port = off ? uint8_t(port | (1u << bit)) : uint8_t(port & ~(1u << bit));
}

std::string DwellLabel(double seconds)
{
    char text[32];
    // The last redraw can fall just after the end of the dwell; the limit keeps the countdown from
    // showing a negative time.
    std::snprintf(text, sizeof text, "Prodleva:%8.3f", std::max(seconds, 0.0));
    return text;
}

}  // namespace

bool StartVretena(uint8_t dir, int32_t otacky, bool spindleActive)
{
    // A spindle that already turns is no start, so a mere change of speed brings no new start
    // dwell.
    return dir == kSpindleOn && otacky > 0 && !spindleActive;
}

bool AktivniVstup(uint16_t inputs, uint16_t enable, uint16_t polarita)
{
    // The XOR leaves 0 where an input equals its polarity bit, and the complement turns that into
    // 1. With polarity 0x0001 and enable 0x0004, inputs 0x0001 give true (bit 2 matches) and
    // inputs 0x0005 give false.
    return (uint16_t(~(inputs ^ polarita)) & enable) != 0;
}

int32_t ZbytekProdlevy(double startDwell, double onTimeDays, double nowDays)
{
    int32_t d = RoundHalfEven(startDwell);
    if (d <= 0 || onTimeDays <= 0)
        return 0;
    double elapsed = nowDays - onTimeDays;
    if (elapsed > 1)
        elapsed -= std::floor(elapsed);
    // Times are in days, 86400 seconds each. The elapsed part is cut to whole seconds, so the rest
    // is rather too long than too short: a dwell of 5 with 3.4 s gone leaves 5 - 3 = 2.
    d -= static_cast<int32_t>(std::trunc(elapsed * 86400.0));
    return std::max(d, 0);
}

bool TestOutputSwitch(const OutputKind& kind, bool on)
{
    std::atomic<bool>& active = RStatus.*kind.status;
    if (active == on)
        return false;
    const char* text = on ? kind.onText : kind.offText;
    TLog::Sys(OutputLine(text, " Start"));
    uint8_t port = Port0;
    SetBit(port, kind.bit, !on);
    Port0 = port;
    WriteOutputs(IpAdr, port);
    active = on;
    // An OnTime of 0 means "not on", and ZbytekProdlevy then finds nothing left to wait for.
    kind.globalRecord->OnTime = on ? NowDays() : 0;
    TLog::Sys(OutputLine(text, " End"));
    return true;
}

MotionOutputs::MotionOutputs(UiBridge& bridge, std::shared_ptr<const MotionSettings> settings)
    : TH_Bridge(bridge), settings_(std::move(settings))
{
}

void MotionOutputs::TakeFromGlobals()
{
    TH_MulOtacky = MulOtacky;
    TH_OrigOtacky = OrigOtacky;
    TH_Vreteno = Vreteno;
    TH_Chlazeni = Chlazeni;
    TH_Ofuk = Ofuk;
    TH_Laser = Laser;
    TH_Port0 = Port0.load();
}

void MotionOutputs::HandBack() const
{
    // Just the run-time values go back. Dwell times and speed limits in the global records are
    // left alone, so a change made to them during the job is not overwritten by the job's older
    // copies.
    Port0 = TH_Port0;
    // After a stop the job's record can still hold a speed raised to the minimum, so a stopped
    // spindle is handed back as 0.
    Vreteno.Otacky = TH_Vreteno.LastDir == kSpindleOff ? 0 : TH_Vreteno.Otacky;
    Vreteno.LastOtacky = TH_Vreteno.LastOtacky;
    Vreteno.OnTime = TH_Vreteno.OnTime;
    Vreteno.OffTime = TH_Vreteno.OffTime;
    Vreteno.LastDir = TH_Vreteno.LastDir;
    Chlazeni.OnTime = TH_Chlazeni.OnTime;
    Ofuk.OnTime = TH_Ofuk.OnTime;
    Laser.OnTime = TH_Laser.OnTime;
    OrigOtacky = TH_OrigOtacky;
}

// --- Dwell and inputs ---

uint16_t MotionOutputs::CtiVstupy()
{
    // Inputs that could not be read are taken as released: a failed read never stops a
    // dwell or answers a button.
    return ReadInputs(Settings().CntAdr).value_or(InputsAtRest(Settings().IntrPolarita));
}

bool MotionOutputs::CekejProdlevu(int32_t ms, bool inputs)
{
    if (ms <= 0)
        return true;
    const double seconds = ms / 1000.0;
    RStatus.DwellActive = true;
    char line[48];
    std::snprintf(line, sizeof line, "Sys:Dwell (%.3f)", seconds);
    TLog::Sys(line);
    TH_Bridge.ShowDwell(DwellLabel(seconds));
    const double start = NowMs();
    bool interrupted = false;
    for (;;) {
        if (inputs) {
            interrupted = AktivniVstup(CtiVstupy(), Settings().IntrEnable, Settings().IntrPolarita) || StopPending();
        }
        double now = NowMs();
        // The window is redrawn at most about every 100 ms, although the loop runs more often.
        if (now > TH_LastDwellTime + 100) {
            TH_Bridge.ShowDwell(DwellLabel(seconds - (now - start) / 1000.0));
            TH_LastDwellTime = now;
        }
        double left = ms - (now - start);
        if (left < 0 || interrupted)
            break;
        // Inputs every 10 ms: a press is seen at once, and the line is not kept busy
        // with hundreds of reads a second.
        SleepMs(static_cast<int>(std::min(left + 1, 10.0)));
    }
    // The stop request is asked again here. A dwell without inputs is not shortened by a stop, but
    // it still reports false when one is pending at its end.
    bool result = !(StopPending() || interrupted);
    if (result)
        RStatus.DwellActive = false;  // an interrupted dwell stays marked for the cause read
    TH_Bridge.HideDwell();
    if (!result) {
        TH_ProdlevaPrerusena = true;
        TLog::Sys("Usr:Dwell interupt");
    }
    return result;
}

// --- Outputs ---

bool MotionOutputs::SendPort0()
{
    // The whole byte is sent each time, so TH_Port0 must be true for the other outputs too, or
    // they would switch along.
    return WriteOutputs(Settings().IpAdr, TH_Port0) == kCmdDone;
}

bool MotionOutputs::OutputOn(const OutputKind& kind, bool dwell)
{
    std::atomic<bool>& active = RStatus.*kind.status;
    if (active)
        return false;
    TLog::Sys(OutputLine(kind.onText, " Start"));
    SetBit(TH_Port0, kind.bit, false);
    bool accepted = SendPort0();
    active = true;
    ROut& record = this->*kind.threadRecord;
    // Stamped before the dwell and even without one, so that a caller who skips the dwell can wait
    // for the rest later through DoplnProdlevu.
    record.OnTime = NowDays();
    // StartDwell is in seconds: 1.5 becomes 1500 ms.
    if (dwell && !CekejProdlevu(static_cast<int32_t>(std::trunc(record.StartDwell * 1000)), true)) {
        TLog::Sys(OutputLine(kind.onText, " End (Intr)"));
        return accepted;
    }
    TLog::Sys(OutputLine(kind.onText, " End"));
    return true;
}

// Gives false, sending nothing, when the output is already off. Clearing OnTime makes a later wait
// for its start dwell return at once.
bool MotionOutputs::OutputOff(const OutputKind& kind)
{
    std::atomic<bool>& active = RStatus.*kind.status;
    if (!active)
        return false;
    TLog::Sys(OutputLine(kind.offText, " Start"));
    SetBit(TH_Port0, kind.bit, true);
    SendPort0();
    (this->*kind.threadRecord).OnTime = 0;
    active = false;
    TLog::Sys(OutputLine(kind.offText, " End"));
    return true;
}

bool MotionOutputs::ChlazeniOn(bool dwell)
{
    return OutputOn(kChlazeniOut, dwell);
}
bool MotionOutputs::ChlazeniOff()
{
    return OutputOff(kChlazeniOut);
}
bool MotionOutputs::OfukOn(bool dwell)
{
    return OutputOn(kOfukOut, dwell);
}
bool MotionOutputs::OfukOff()
{
    return OutputOff(kOfukOut);
}
bool MotionOutputs::LaserOn(bool dwell)
{
    return OutputOn(kLaserOut, dwell);
}
bool MotionOutputs::LaserOff()
{
    return OutputOff(kLaserOut);
}

bool MotionOutputs::DoplnProdlevu(double startDwell, double onTime)
{
    int32_t rest = ZbytekProdlevy(startDwell, onTime, NowDays());
    if (rest <= 0 || onTime <= 0)
        return true;
    return CekejProdlevu(rest * 1000, true);
}

bool MotionOutputs::DoplnProdlevuVretena()
{
    return DoplnProdlevu(TH_Vreteno.StartDwell, TH_Vreteno.OnTime);
}
bool MotionOutputs::DoplnProdlevuChlazeni()
{
    return DoplnProdlevu(TH_Chlazeni.StartDwell, TH_Chlazeni.OnTime);
}
bool MotionOutputs::DoplnProdlevuOfuku()
{
    return DoplnProdlevu(TH_Ofuk.StartDwell, TH_Ofuk.OnTime);
}

bool MotionOutputs::DoplnProdlevy()
{
    // Each rest is worked out when its turn comes, so time spent on one dwell counts for the next:
    // with the spindle at 5 s and the coolant at 3 s, switched on together, the coolant adds no
    // wait.
    return DoplnProdlevuVretena() && DoplnProdlevuChlazeni() && DoplnProdlevuOfuku();
}

// --- Spindle ---

bool MotionOutputs::VretenoSpeed(uint8_t dir, bool dwell)
{
    RVreteno& v = TH_Vreteno;
    if (dir == kSpindleOff && v.LastDir == kSpindleOff)
        return true;
    v.LastOtacky = v.Otacky;
    v.Otacky = RoundHalfEven(TH_MulOtacky * TH_OrigOtacky);
    // A speed of 0 starts nothing; a stop always goes out, or a spindle started at an
    // earlier speed would keep running after "S0" and M5.
    if (v.Otacky == 0 && dir != kSpindleOff) {
        v.LastDir = dir;
        return true;
    }
    // Both flags are taken before SpindleActive and LastDir change below. When neither holds, as
    // for a new speed on a turning spindle, the outputs are still sent but no dwell follows.
    const bool start = StartVretena(dir, v.Otacky, RStatus.SpindleActive);
    const bool stop = dir == kSpindleOff && (v.LastDir == 3 || v.LastDir == 4);
    if (start)
        TLog::Sys("Sys:Output=SpindleCW ON Start");
    if (stop)
        TLog::Sys("Sys:Output=Spindle Off Start");
    // std::clamp needs ordered bounds, which the inner max provides: a minimum of 3000 with a
    // maximum of 0 gives 3000 for both. A request of 500 then runs at 3000.
    v.Otacky = std::clamp(v.Otacky, v.MinOtacky, std::max(v.MinOtacky, v.MaxOtacky));
    TH_Bridge.ShowSpindle(std::to_string(v.Otacky) + " [ot/m]",
                          std::to_string(RoundHalfEven(TH_MulOtacky * 100)) + " %");
    if (TH_JogDialog)
        TH_Bridge.ShowJogSpindle(dir == kSpindleOn);
    SetBit(TH_Port0, kSpindleBit, dir != kSpindleOn);
    bool sent = SendPort0();
    // The converter is addressed unless its address is 'N'. The call stands left of && so that the
    // speed goes out even when the output byte was not confirmed.
    if (Settings().FrekvAdr != 'N')
        sent =
            SendSpindleSpeed(Settings().FrekvAdr, dir == kSpindleOff ? 0 : v.Otacky, v.MaxOtacky) == kCmdDone && sent;
    // A switch the unit did not take fails the caller, whatever the dwell's reads do after it.
    const auto ended = [this, sent](bool result) {
        if (!sent) {
            TLog::Sys("Err:Spindle switching not confirmed");
            CommFailure = true;
        }
        return result;
    };
    if (start) {
        RStatus.SpindleActive = true;
        v.OnTime = NowDays();
        if (dwell && !CekejProdlevu(static_cast<int32_t>(std::trunc(v.StartDwell * 1000)), true)) {
            // The direction is recorded although the dwell was cut short, because the switch has
            // been sent. Otherwise a start after a stop would leave LastDir at 5, and the next
            // stop would return early without being sent.
            v.LastDir = dir;
            return ended(false);
        }
    } else if (stop) {
        RStatus.SpindleActive = false;
        v.OffTime = NowDays();
        v.OnTime = 0;
        // Inputs are not watched while the spindle runs down, so neither a button nor a stop
        // request shortens this wait.
        if (dwell && !CekejProdlevu(static_cast<int32_t>(std::trunc(v.StopDwell * 1000)), false)) {
            v.LastDir = dir;
            return ended(false);
        }
    }
    v.LastDir = dir;
    // Without confirmation the "End" lines are left out. The result is still true here, and the
    // failure reaches the caller through CommFailure.
    if (!sent)
        return ended(true);
    if (start)
        TLog::Sys("Sys:Output=SpindleCW ON End");
    if (stop)
        TLog::Sys("Sys:Output=Spindle Off End");
    return true;
}

}  // namespace mivora
