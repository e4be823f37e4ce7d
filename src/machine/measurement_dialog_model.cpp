#include "machine/measurement_dialog_model.h"
#include "machine/machine_supervisor.h"

#include "core/conversions.h"
#include "core/event.h"
#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/ui_bridge.h"
#include "link/transport.h"
#include "machine/clock.h"
#include "machine/measurement.h"
#include "machine/measurement_state.h"

namespace mivora {

namespace {

constexpr int32_t kSensorDialogPanel = 26;
constexpr int kAskHelpIndex = 13;
constexpr uint8_t kMeasureAgain = 4;  // the tool-change panel's answer "measure"

std::string Trimmed3(double v)
{
    return TrimBlanks(FormatCoord3(v));
}

}  // namespace

TSenzorDialog::TSenzorDialog(UiBridge& bridge) : bridge_(bridge) {}

TSenzorDialog::~TSenzorDialog() = default;

bool TSenzorDialog::Running() const
{
    return (thread_ && !thread_->Finished()) || ToolChangeMeasuring;
}

bool TSenzorDialog::MayMeasure() const
{
    // Beside a running program only its tool change may ask for a measurement.
    return !Running() && (!Supervisor().CycleActive() || ToolChangeOwnsSensor);
}

void TSenzorDialog::SenzorSelect(int type)
{
    type_ = type == 2 ? 2 : 1;
}

void TSenzorDialog::FormShow()
{
    TLog::Sys("Sys:SenzDg Open");
    if (!view_.Open)  // shown again for the next measurement of a tool change
        OpenPanel(kSensorDialogPanel);
    autoClose_.Start();
    SenzQuit = false;
    SenzorMeaResult.Store(FyzickaPoloha);
    StartMereni();
}

void TSenzorDialog::StartMereni()
{
    // One measurement at a time. A thread that has signalled its end (a waiting tool change
    // may already ask for the next measurement) is only returning: it is joined.
    if (thread_ && !thread_->Finished())
        return;
    thread_.reset();
    WithdrawStop();
    CommFailure = false;
    RychloposuvAktivni = true;
    MeaState = kMeaInit;
    MeaError = kMeaNoError;
    MeaUserStop = false;  // a stop key of an earlier measurement is not this one's
    SenzButtonLamp = false;
    SenzorMereniOk = false;
    SenzMeasureLamp = true;
    autoClose_.Start();
    SenzQuit = false;
    view_.OldRefPt = Trimmed3(RGlob.RefBodGlob.z);
    view_.NewRefPt = "---.---";
    view_.Diff = "---.---";
    view_.SensPos = FormatCoord3(FyzickaPoloha.z);
    SendCmd(std::string(1, IpAdr) + "D");
    if (type_ == 1) {
        view_.Desc = "Měření pohyblivým senzorem";
        view_.OldCaption = "Původní ref. bod osy Z";
        view_.NewCaption = "Nový ref. bod osy Z";
        senzor_ = RGlob.PohybSens;
    } else {
        view_.Desc = "Měření pevným senzorem";
        view_.OldCaption = "Původní délka nástroje";
        view_.NewCaption = "Nová délka nástroje";
        senzor_ = RGlob.PevnySens;
    }
    view_.TimerOn = true;

    const Osy pos = FyzickaPoloha;
    senzor_.Start = MergedStart(senzor_, pos);
    bool moveToStart = senzor_.AutoPos && !(pos == senzor_.Start);
    if (moveToStart && senzor_.AskAutoPos)
        moveToStart = AskMoveToStart(senzor_.Start);

    lastShown_ = pos;
    thread_ = std::make_unique<TsenzorTH>(bridge_, type_, senzor_, moveToStart);
    thread_->Start();
}

bool TSenzorDialog::AskMoveToStart(const Osy& start)
{
    view_.TimerOn = false;
    SleepMs(50);
    const std::string text = "Odjet na polohu měření?\r\n\r\nPoloha:\r\nX=" + Trimmed3(start.x) +
                             "\r\nY=" + Trimmed3(start.y) + "\r\nZ=" + Trimmed3(start.z);
    const bool yes = ShowMsgDialog(text, TMsgType::mtSeriousQuestion, kAskHelpIndex) == kMsgOk;
    view_.TimerOn = true;
    return yes;
}

void TSenzorDialog::StopMereni()
{
    SenzQuit = true;
}

void TSenzorDialog::TimerTick()
{
    if (!view_.TimerOn)
        return;
    if (thread_ && thread_->Finished())
        Finish();
    const bool running = Running();
    view_.RepeatEnabled = MayMeasure();
    view_.OkEnabled = !running;

    StopCause cause{MeaUserStop, IntrSoftware, IntrInputs, RGlob.InputStop, RGlob.InStopNum, &IntrName};
    const ColouredText state = MeaStateText(MeaState, MeaError, cause);
    view_.State = state.text;
    view_.StateColour = state.colour;
    view_.ButtonLampOn = SenzButtonLamp;
    view_.ButtonLamp = view_.ButtonLampOn ? kArgbRed : kArgbDarkRed;
    view_.MeasureLampOn = SenzMeasureLamp;
    view_.MeasureLamp = view_.MeasureLampOn ? kArgbGreen : kArgbDarkGreen;

    const Osy pos = LiveFyzickaPoloha.Load();
    if (!(pos == lastShown_)) {
        bridge_.DrawPosition(pos);
        view_.SensPos = FormatCoord3(pos.z);
        lastShown_ = pos;
    }
    if (MeaState == kMeaDone && !running && RGlob.AutoClose && autoClose_.Tick()) {
        TakeOverResult();
        ClosePanel("Sys:SenzDg Close (auto)");
    }
}

// The window-thread side of the thread's end: show what the measurement found.
void TSenzorDialog::Finish()
{
    thread_.reset();
    if (Measured()) {
        const double result = SenzorMeaResult.Load().z;
        view_.NewRefPt = Trimmed3(result);
        view_.Diff = Trimmed3(RGlob.RefBodGlob.z - result);
    }
}

bool TSenzorDialog::Measured() const
{
    // The state alone is not proof: only a thread that measured confirms a result.
    return MeaState == kMeaDone && MeaError == kMeaNoError && SenzorMereniOk;
}

void TSenzorDialog::TakeOverResult()
{
    if (Measured())
        RGlob.TmpRefBod.z = SenzorMeaResult.Load().z;
}

void TSenzorDialog::SbtnOkClick()
{
    if (Running())
        return;  // the button is disabled while the thread runs
    TLog::Sys("Usr:Ok (btn)");
    TakeOverResult();
    ClosePanel("Sys:SenzDg Close");
}

void TSenzorDialog::SbtnCancelClick()
{
    if (Running()) {
        SenzQuit = true;
        PostStop();
        TLog::Sys("Usr:Halt (btn)");
        if (MeaState == kMeaWaitButton)
            ClosePanel("Sys:SenzDg Close");
        return;
    }
    TLog::Sys("Usr:Cancel (btn)");
    ClosePanel("Sys:SenzDg Close");
}

void TSenzorDialog::SbtnRepeatClick()
{
    if (!MayMeasure())
        return;
    TLog::Sys("Usr:Repeat (btn)");
    if (ToolChangeOwnsSensor) {
        // The tool change measures again itself, as after its panel's sensor button.
        IntrDecision = kMeasureAgain;
        IntrDecisionEvent.Set();
        return;
    }
    StartMereni();
}

void TSenzorDialog::ToolChangeEnded()
{
    if (view_.Open && !Running())
        ClosePanel("Sys:SenzDg Close");
}

void TSenzorDialog::StopKey()
{
    MeaUserStop = true;
    PostStop();
}

void TSenzorDialog::OwnKey(DialogKey key)
{
    if (key == DialogKey::O)
        SbtnRepeatClick();
}

}  // namespace mivora
