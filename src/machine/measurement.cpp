#include "machine/measurement.h"
#include "machine/machine_supervisor.h"
#include "machine/safe_stop.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/conversions.h"
#include "core/event.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/stop_signals.h"
#include "core/ui_bridge.h"
#include "link/commands.h"
#include "link/transport.h"
#include "machine/clock.h"
#include "machine/measurement_state.h"
#include "machine/motion_math.h"
#include "machine/unit_reads.h"

namespace mivora {

namespace {

constexpr uint8_t kButtonBit = 0x40;   // input 14 in the high byte
constexpr uint8_t kContactBit = 0x80;  // input 15 in the high byte
constexpr uint16_t kButtonInput = 1u << 14;
constexpr uint16_t kContactInput = 1u << 15;
constexpr int kButtonPollMs = 50;

std::string Trimmed4(double v)
{
    return TrimBlanks(FormatCoord4(v));
}

// Z steps per second for mm/s, within the unit's and the axis's limits.
int32_t PulseRate(const MotionLayer& m, double mmPerS)
{
    int32_t rate = RoundHalfEven(mmPerS * m.Settings().KrNaMm.z);
    rate = std::max(rate, m.Settings().MinPulsu);
    rate = std::min(rate, m.Settings().MaxPulsu);
    return std::min(rate, RoundHalfEven(m.Settings().VMax.z * m.Settings().KrNaMm.z));
}

}  // namespace

MeasurementMoves PlanMeasurement(const MotionLayer& m, const RSens& sensor, const Osy& limity)
{
    MeasurementMoves moves;
    // The measuring position never lies above the top or below the bottom of the travel.
    moves.start = sensor.Start;
    moves.start.z = std::max(limity.z, std::min(moves.start.z, 0.0f));
    moves.lowestZ = static_cast<float>(limity.z + sensor.Thick);
    // No faster than the axis can stop within 0.4 mm once the contact closes.
    moves.approachRate = PulseRate(m, std::min(std::sqrt(0.8 * m.Settings().Akcelerace), sensor.Vsens));
    moves.backOffRate = PulseRate(m, 1.0);
    moves.returnRate = PulseRate(m, m.Settings().Rychloposuv);
    return moves;
}

TsenzorTH::TsenzorTH(UiBridge& bridge, int type, const RSens& senzor, bool moveToStart) : MotionLayer(bridge)
{
    CopyFromGlobals();
    TH_Limity = Limity;
    TH_Senzor = senzor;
    TH_SenzorType = type;
    TH_MoveToStart = moveToStart;
    moves_ = PlanMeasurement(*this, senzor, TH_Limity);
    TH_StartMer = moves_.start;
    TH_LastTimePos = 0;
    runner_.Claim(MachineJob::Measurement);
    TLog::Sys("Dbg:Threads.Senzor create");
}

TsenzorTH::~TsenzorTH()
{
    runner_.Join();
}

void TsenzorTH::Start()
{
    // A tool change of the cycle waits for its measurement to end, whatever became of it.
    const auto ended = [] {
        if (Supervisor().CycleActive())
            MeasureEvent.Set();
    };
    if (!runner_.Claimed()) {
        Fail(kMeaBusy);
        ended();
        return;
    }
    runner_.Run(
        [this] {
            Execute();
            TLog::Sys("Dbg:Threads.Senz destruct");
        },
        ended);
}

std::string TsenzorTH::Name() const
{
    return std::to_string(TH_SenzorType);
}

void TsenzorTH::Fail(int32_t error)
{
    MeaError = error;  // before the state, so the dialog never pairs 4 with a stale error
    MeaState = kMeaFailed;
}

void TsenzorTH::Execute()
{
    TLog::Sys("dbg:Thread.Mea Start");
    interruption.NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
    if (TH_MoveToStart && !fMoveToStart()) {
        Supervisor().SetMoving(false);
        if (TH_OutOfTravel != TravelAxis::None) {
            // Nothing left travel: the legs before the refused one run to their end.
            CommFailure = false;
            Fail(kMeaOutOfTravel);
        } else {
            const bool comm = CommFailure;
            if (!comm) {
                interruption.CtiPricinuPreruseni();
                unit.Ip("D");  // nothing may resume the stopped drive later
            }
            Fail(comm ? kMeaComm : (MeaUserStop || SenzQuit || IntrSoftware) ? kMeaUserStop : kMeaMoveStopped);
        }
    } else {
        if (TH_MoveToStart)
            position.CtiPolohu();
        const bool ok = fMereni() && !CommFailure;
        if (CommFailure)
            Fail(kMeaComm);
        SenzorMereniOk = ok;
        TLog::Sys(ok ? "Sys:Mea" + Name() + " OK" : "Err:Mea" + Name() + " FAILED");
        unit.Ip("XM" + std::to_string(RoundHalfEven(TH_MulPosuv * 100)));  // the feed override again
    }
    if (CommFailure) {
        // Whatever failed, the unit is stopped, its queue dropped and everything off, and the
        // inputs armed as configured again, before the machine is handed back.
        SafeStopOptions options;
        options.linkRetryMs = LinkStopRetryMs();
        if (MakeSafe(*this, "measurement failed", options) == SafeEnd::Standing)
            interruption.NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
        CommFailure = true;
    }
    HandBackAtStandstill();
    Supervisor().SetMoving(false);
    TLog::Sys("dbg:Thread.Mea End");
}

void TsenzorTH::HandBackAtStandstill()
{
    // A stopped move brakes on past the last position read during it: the next thread
    // starts its moves from where the machine stands, never from where it was last seen.
    const bool failed = CommFailure;
    position.CtiPolohu();  // reads until two reads agree
    if (CommFailure) {
        TLog::Sys("Err:Mea" + Name() + " position unknown");
        RStatus.RefStatus = 0;
        TH_Bridge.SetRefStatusHint("Poloha stroje není známa: proveďte reference");
        TH_Bridge.RefreshIndicators();
    }
    CommFailure = CommFailure || failed;
    TH_Run.LastAbs = TH_Run.NewAbs = TH_Run.OldAbs = TH_Run.CountPos;
    HandBack();
}

bool TsenzorTH::fMoveToStart()
{
    position.CtiPolohu();
    if (CommFailure)
        return false;
    TH_Run.LastAbs = TH_Run.CountPos;
    MeaState = kMeaToStart;
    const OsyInt target = position.MmNaKroky(TH_StartMer);
    TH_Run.NewAbs = target;
    Supervisor().SetMoving(true);
    // Waited for to its end, so that a stop key or the Stop button during the drive is
    // served, and the tool goes down only where the sensor is.
    RychloposuvZCekej();
    if (CommFailure || ReplyFlag || !(TH_Run.CountPos == target))
        return false;
    Supervisor().SetMoving(false);
    return true;
}

void TsenzorTH::ReadSenzBtns(uint16_t inputs)
{
    SenzButtonLamp = (inputs & kButtonInput) == (Settings().IntrPolarita & kButtonInput);
    SenzMeasureLamp = (inputs & kContactInput) != (Settings().IntrPolarita & kContactInput);
}

bool TsenzorTH::StopInputPressed(uint16_t inputs) const
{
    const uint16_t bit = static_cast<uint16_t>(1u << (Settings().InStopNum & 15));
    return (inputs & bit) == (Settings().IntrPolarita & bit);
}

void TsenzorTH::WaitForStopRelease()
{
    if (!Settings().InputStop)
        return;
    while (!CommFailure && StopInputPressed(outputs.CtiVstupy()))
        SleepMs(kButtonPollMs);
}

bool TsenzorTH::WaitForButton()
{
    // The operator's hands go near the tool: the spindle and outputs are off, whatever the
    // station recorded, and the spindle has run down.
    SwitchEverythingOff(*this, true);
    MeaState = kMeaWaitButton;
    uint16_t inputs = 0;
    do {
        SleepMs(kButtonPollMs);
        inputs = outputs.CtiVstupy();
        if (CommFailure)
            return false;
        if (Settings().InputStop && StopInputPressed(inputs)) {
            SenzQuit = true;
            WaitForStopRelease();
        }
        if (SenzQuit) {
            SleepMs(kButtonPollMs);
            Fail(kMeaUserStop);
            interruption.CtiPricinuPreruseni();
            return false;
        }
        ReadSenzBtns(inputs);
    } while (inputs & kButtonInput);
    return true;
}

bool TsenzorTH::Arm(uint8_t polarityHigh, uint8_t enableHigh)
{
    return unit.Cnt("SW3," + ByteToHex(polarityHigh)) == kCmdDone &&
           unit.Cnt("SW1," + ByteToHex(enableHigh)) == kCmdDone;
}

bool TsenzorTH::MoveZ(float z, int32_t speed)
{
    unit.Ip("V" + std::to_string(speed));
    TH_Run.LastV = speed;
    unit.Ip("B" + std::to_string(Settings().MaxPulsu));
    TH_Run.LastB = Settings().MaxPulsu;
    Supervisor().SetMoving(true);
    TH_Run.NewAbs = TH_Run.LastAbs;
    TH_Run.NewAbs.z = RoundHalfEven(z * Settings().KrNaMm.z);
    // The search on the sensor and the return from it may go beyond the travel.
    const bool softLimits = std::exchange(TH_SoftLimits, false);
    PosliVektor(false);
    if (!CommFailure && !ReplyFlag)
        PosliVektor(false);  // the zero vector waits for standstill
    TH_SoftLimits = softLimits;
    return ReplyFlag;
}

uint8_t TsenzorTH::CauseHigh()
{
    uint8_t cause = 0;
    ReadHexByte(std::string(1, Settings().CntAdr) + "SR5", cause);
    return cause;
}

bool TsenzorTH::fMereni()
{
    position.CtiPolohu();
    unit.Ip("XM100");
    TH_Run.BrzdnaRychlost = 100;
    unit.Ip("B100");
    uint8_t i2 = 0;
    if (CommFailure || !ReadHexByte(std::string(1, Settings().CntAdr) + "I2", i2))
        return false;
    if (i2 & kContactBit) {
        TLog::Sys("Err:Sens" + Name() + " stuck or not connected");
        Fail(kMeaStuck);
        return false;
    }
    for (;;) {
        uint8_t armed = kContactBit;
        if (TH_Senzor.Tlac) {
            TLog::Sys("Sys:Mea" + Name() + " start wbtn");
            if (!WaitForButton() && CommFailure)
                return false;
            armed = kContactBit | kButtonBit;
        } else {
            TLog::Sys("Sys:Mea" + Name() + " start w/btn");
        }
        if (SenzQuit) {
            if (MeaError == kMeaNoError)
                Fail(kMeaUserStop);  // stopped before anything was measured
            Return();
            return false;
        }
        Next next = Approach(armed);
        bool success = false;
        if (next == Next::Contact)
            next = BackOff(armed, success);
        switch (next) {
            case Next::Button:
                continue;
            case Next::Return:
                Return();
                return success;
            default:
                return false;
        }
    }
}

TsenzorTH::Next TsenzorTH::MeasuringMove(const Leg& leg, uint8_t armed)
{
    if (!Arm(leg.polarityHigh, armed))
        return Next::End;
    const bool interrupted = MoveZ(leg.z, leg.rate);
    if (CommFailure)
        return Next::End;
    position.CtiPolohu();
    if (CommFailure)
        return Next::End;
    // The cause register keeps the bits of an earlier stop: it tells why only a stopped move ended.
    if (!interrupted) {
        Fail(leg.notEnded);
        return leg.afterNotEnded;
    }
    const uint8_t cause = CauseHigh();
    if (CommFailure)
        return Next::End;
    if (cause & kButtonBit) {
        SenzButtonLamp = false;
        return Next::Button;
    }
    if ((cause & kContactBit) && SenzQuit) {
        Fail(kMeaUserStop);
        interruption.CtiPricinuPreruseni();
        return Next::Return;
    }
    if (!(cause & kContactBit)) {
        Fail(leg.stopped);
        WaitForStopRelease();
        return Next::Return;
    }
    return Next::Contact;
}

TsenzorTH::Next TsenzorTH::Approach(uint8_t armed)
{
    MeaState = kMeaMeasuring;
    position.CtiPolohu();
    if (CommFailure)
        return Next::End;
    TH_Run.LastAbs = TH_Run.CountPos;
    interruption.NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
    unit.Ip("D");
    const uint8_t polarityHigh = static_cast<uint8_t>(Settings().IntrPolarita >> 8);
    return MeasuringMove({static_cast<uint8_t>(polarityHigh | kContactBit | kButtonBit), moves_.lowestZ,
                          moves_.approachRate, kMeaNotReached, Next::Return, kMeaApproachStopped},
                         armed);
}

TsenzorTH::Next TsenzorTH::BackOff(uint8_t armed, bool& success)
{
    SenzMeasureLamp = false;
    unit.Ip("D");
    position.CtiPolohu();
    SleepMs(moves_.settleMs);
    if (CommFailure)
        return Next::End;
    TH_Run.LastAbs = TH_Run.CountPos;
    TLog::Sys("Sys:Mea" + Name() + " found (" + Trimmed4(TH_Run.CountPos.z / Settings().KrNaMm.z - TH_Senzor.Thick) +
              ")");
    interruption.NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
    // The contact now fires when it opens.
    const uint8_t polarityHigh = static_cast<uint8_t>(Settings().IntrPolarita >> 8);
    const Next next = MeasuringMove({static_cast<uint8_t>((polarityHigh & ~kContactBit) | kButtonBit), TH_StartMer.z,
                                     moves_.backOffRate, kMeaNotOpened, Next::End, kMeaBackOffStopped},
                                    armed);
    if (next != Next::Contact)
        return next;
    SenzMeasureLamp = true;
    unit.Ip("D");
    position.CtiPolohu();
    if (CommFailure)
        return Next::End;
    TH_Run.LastAbs = TH_Run.CountPos;
    const double result = TH_Run.CountPos.z / Settings().KrNaMm.z - TH_Senzor.Thick;
    TH_ResultMer.z = static_cast<float>(result);
    Osy published = SenzorMeaResult.Load();
    published.z = TH_ResultMer.z;
    SenzorMeaResult.Store(published);
    TLog::Sys("Sys:Mea" + Name() + " OK (" + Trimmed4(result) + ")");
    interruption.NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
    unit.Ip("D");
    success = true;
    SleepMs(moves_.settleMs);
    MeaState = kMeaReturning;
    return Next::Return;
}

void TsenzorTH::Return()
{
    TLog::Sys("Sys:Mea" + Name() + " return");
    // A stop request still pending here was made after the measuring moves: it stops the return.
    interruption.NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
    unit.Ip("D");
    unit.Cnt("SW1," + ByteToHex(static_cast<uint8_t>((Settings().IntrEnable >> 8) & ~(kContactBit | kButtonBit))));
    position.CtiPolohu();
    if (CommFailure)
        return;
    TH_Run.LastAbs = TH_Run.CountPos;
    // A signal is the operator's stop of the whole process: the machine stays where it stopped.
    if (StopSignalReceived() != 0)
        TLog::Sys("Sys:Mea" + Name() + " no return after a signal");
    else
        MoveZ(TH_StartMer.z, moves_.returnRate);
    position.CtiPolohu();
    unit.Ip("D");
    interruption.NastavPreruseni(Settings().IntrEnable, Settings().IntrPolarita);
    if (MeaError == kMeaNoError && !CommFailure)
        MeaState = kMeaDone;
}

}  // namespace mivora
