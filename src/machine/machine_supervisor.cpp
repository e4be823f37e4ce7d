/*
 * Gives the machine to one job at a time and keeps the machine state in step with the holder.
 * Acquire checks and takes the machine under mutex_ and returns a lease, whose release or
 * destruction brings the state back. Transitions pass through SetStateLocked, which consults
 * Allowed and logs; Reset alone writes the state directly. State and holder are atomics, so
 * readers need no lock, while their changes are made under mutex_. The alarm text has its own
 * mutex, taken after mutex_ wherever both are needed.
 */
#include "machine/machine_supervisor.h"

#include "core/event_log.h"
#include "core/machine_state.h"

namespace mivora {
namespace {

MachineState StateOf(MachineJob job)
{
    switch (job) {
        case MachineJob::Referencing:
            return MachineState::Referencing;
        case MachineJob::Jog:
            return MachineState::Jog;
        case MachineJob::Measurement:
            return MachineState::Measuring;
        case MachineJob::Spindle:
            return MachineState::Spindle;
        case MachineJob::Cycle:
            return MachineState::Cycle;
        default:
            return MachineState::Idle;
    }
}

// What the operator reads when a job cannot have the machine.
const char* JobText(MachineJob job)
{
    switch (job) {
        case MachineJob::Referencing:
            return "nalezení počátku";
        case MachineJob::Jog:
            return "ruční posuv";
        case MachineJob::Measurement:
            return "měření nástroje";
        case MachineJob::Spindle:
            return "ovládání vřetena";
        case MachineJob::Cycle:
            return "obrábění";
        default:
            return "";
    }
}

// The state diagram: where each state may go.
bool Allowed(MachineState from, MachineState to)
{
    using S = MachineState;
    // An alarm can be entered from every state, and staying in the same state is no transition.
    if (to == S::Alarm || to == from)
        return true;
    switch (from) {
        case S::Disconnected:
        case S::Idle:
            // A job may start from either resting state, but an interruption or a tool change
            // exists only inside a cycle.
            return to != S::Held && to != S::ToolChange;
        case S::Referencing:
        case S::Jog:
        case S::Spindle:
            return to == S::Idle || to == S::Disconnected;
        case S::Measuring:
            // Held and ToolChange are here for a measurement nested in the cycle, which returns to
            // the state it was asked from.
            return to == S::Idle || to == S::Disconnected || to == S::ToolChange || to == S::Held;
        case S::Cycle:
            return to == S::Held || to == S::ToolChange || to == S::Idle || to == S::Disconnected;
        case S::Held:
        case S::ToolChange:
            return to == S::Cycle || to == S::Held || to == S::ToolChange || to == S::Measuring || to == S::Idle ||
                   to == S::Disconnected;
        case S::Alarm:
            // No job can follow an alarm directly; the state has to pass through rest.
            return to == S::Idle || to == S::Disconnected;
    }
    return false;
}

// Idle and Disconnected differ only by the link.
MachineState Resting()
{
    return LinkReady ? MachineState::Idle : MachineState::Disconnected;
}

bool IsResting(MachineState s)
{
    return s == MachineState::Idle || s == MachineState::Disconnected;
}

}  // namespace

const char* MachineStateName(MachineState state)
{
    switch (state) {
        case MachineState::Disconnected:
            return "Disconnected";
        case MachineState::Idle:
            return "Idle";
        case MachineState::Referencing:
            return "Referencing";
        case MachineState::Jog:
            return "Jog";
        case MachineState::Measuring:
            return "Measuring";
        case MachineState::Spindle:
            return "Spindle";
        case MachineState::Cycle:
            return "Cycle";
        case MachineState::Held:
            return "Held";
        case MachineState::ToolChange:
            return "ToolChange";
        case MachineState::Alarm:
            return "Alarm";
    }
    return "?";
}

const char* MachineStateText(MachineState state)
{
    switch (state) {
        case MachineState::Disconnected:
            return "Odpojeno";
        case MachineState::Idle:
            return "Připraveno";
        case MachineState::Referencing:
            return "Hledání počátku";
        case MachineState::Jog:
            return "Ruční posuv";
        case MachineState::Measuring:
            return "Měření nástroje";
        case MachineState::Spindle:
            return "Vřeteno";
        case MachineState::Cycle:
            return "Obrábění";
        case MachineState::Held:
            return "Přerušeno";
        case MachineState::ToolChange:
            return "Výměna nástroje";
        case MachineState::Alarm:
            return "PORUCHA: pohyb zablokován";
    }
    return "";
}

MachineLease::MachineLease(MachineLease&& other) noexcept
    : owner_(other.owner_), job_(other.job_), nested_(other.nested_), back_(other.back_)
{
    // An empty source keeps its destructor from giving the machine back a second time.
    other.job_ = MachineJob::None;
}

MachineLease& MachineLease::operator=(MachineLease&& other) noexcept
{
    if (this != &other) {
        // The old lease ends only now, after the right-hand side was evaluated. Assigning a fresh
        // Acquire to a lease that still holds the machine is therefore normally refused as busy,
        // and the old lease is then released, leaving it empty.
        Release();
        owner_ = other.owner_;
        job_ = other.job_;
        nested_ = other.nested_;
        back_ = other.back_;
        other.job_ = MachineJob::None;
    }
    return *this;
}

void MachineLease::Release()
{
    if (job_ == MachineJob::None)
        return;
    // job_ is cleared only afterwards because the supervisor reads it for its log line. The check
    // above makes a repeated release harmless.
    owner_->Release(*this);
    job_ = MachineJob::None;
}

MachineSupervisor& Supervisor()
{
    // Built on the first call; the language guarantees that concurrent first calls construct it
    // once.
    static MachineSupervisor supervisor;
    return supervisor;
}

MachineState MachineSupervisor::State() const
{
    // The stored resting state may be older than the last link change. With Disconnected stored
    // and LinkReady true, the answer is Idle.
    const MachineState s = state_.load();
    return IsResting(s) ? Resting() : s;
}

bool MachineSupervisor::NestedMeasurement(MachineJob job) const
{
    const MachineState s = state_.load();
    // While the cycle is in state Cycle itself a measurement is refused as busy; so is a second
    // one while the first is in Measuring.
    return job == MachineJob::Measurement && Holder() == MachineJob::Cycle &&
           (s == MachineState::ToolChange || s == MachineState::Held);
}

// Takes no mutex_, because Acquire calls it with that mutex already locked. Called from elsewhere,
// the answer can be outdated at once, so only Acquire settles who gets the machine.
bool MachineSupervisor::MayAcquire(MachineJob job, std::string* why) const
{
    std::string reason;
    if (state_.load() == MachineState::Alarm)
        reason = "Pohyb stroje je zablokován (" + AlarmText() + ").";
    else if (Busy() && !NestedMeasurement(job))
        reason = std::string("Stroj je obsazen: probíhá ") + JobText(Holder()) + ".";
    if (why)
        *why = reason;
    return reason.empty();
}

MachineLease MachineSupervisor::Acquire(MachineJob job, std::string* why)
{
    // Held over both the check and the taking, so two jobs cannot both find the machine free.
    std::lock_guard lock(mutex_);
    std::string reason;
    if (!MayAcquire(job, &reason)) {
        TLog::Sys(std::string("Err:Machine refused to ") + JobText(job) + ": " + reason);
        if (why)
            *why = reason;
        return {};
    }
    if (NestedMeasurement(job)) {
        // Either Held or ToolChange. holder_ stays Cycle, so the cycle keeps the machine during
        // the measurement.
        const MachineState back = state_.load();
        SetStateLocked(MachineState::Measuring, "measurement of the cycle");
        return MachineLease(this, job, true, back);
    }
    holder_ = job;
    SetStateLocked(StateOf(job), std::string("start of ") + JobText(job));
    return MachineLease(this, job, false, MachineState::Idle);
}

void MachineSupervisor::Release(MachineLease& lease)
{
    std::lock_guard lock(mutex_);
    if (state_.load() == MachineState::Alarm) {
        // AcknowledgeAlarm refuses while a job holds the machine, so the holder is cleared even in
        // an alarm. A nested lease leaves it alone because the cycle still holds the machine.
        if (!lease.nested_)
            holder_ = MachineJob::None;
        return;  // the alarm stays until acknowledged
    }
    if (lease.nested_) {
        SetStateLocked(lease.back_, "measurement of the cycle ended");
        return;
    }
    holder_ = MachineJob::None;
    // Otherwise the dialogs' KeyDown would go on accepting nothing but stop keys.
    moving_ = false;
    SetStateLocked(Resting(), std::string("end of ") + JobText(lease.job_));
}

bool MachineSupervisor::SetState(MachineState to, std::string_view reason)
{
    std::lock_guard lock(mutex_);
    return SetStateLocked(to, reason);
}

bool MachineSupervisor::SetStateLocked(MachineState to, std::string_view reason)
{
    const MachineState from = State();
    // A caller may ask for either resting state; the link decides which one it becomes. Asking for
    // Idle without a link while already Disconnected thus ends below as no change.
    if (IsResting(to))
        to = Resting();
    if (from == to)
        return true;
    if (!Allowed(from, to)) {
        TLog::Sys(std::string("Err:Machine state ") + MachineStateName(from) + " -> " + MachineStateName(to) +
                  " refused (" + std::string(reason) + ")");
        return false;
    }
    state_ = to;
    TLog::Sys(std::string("Sys:Machine ") + MachineStateName(from) + " -> " + MachineStateName(to) + " (" +
              std::string(reason) + ")");
    return true;
}

void MachineSupervisor::RaiseAlarm(std::string_view reason)
{
    std::lock_guard lock(mutex_);
    {
        std::lock_guard alarmLock(alarmMutex_);
        // Set before the state changes, so a reader that sees the new alarm also finds its text. A
        // further alarm replaces the text but logs no transition, as the state is already Alarm.
        alarm_ = reason;
    }
    SetStateLocked(MachineState::Alarm, reason);
}

bool MachineSupervisor::AcknowledgeAlarm(bool standstillRead)
{
    std::lock_guard lock(mutex_);
    if (state_.load() != MachineState::Alarm)
        return true;
    // Even with a standstill read, the job that held the machine has to release its lease first.
    if (!standstillRead || Busy()) {
        TLog::Sys("Err:Alarm not cleared, the machine is not confirmed standing");
        return false;
    }
    {
        std::lock_guard alarmLock(alarmMutex_);
        alarm_.clear();
    }
    return SetStateLocked(Resting(), "alarm acknowledged by the operator");
}

std::string MachineSupervisor::AlarmText() const
{
    std::lock_guard alarmLock(alarmMutex_);
    return alarm_;
}

CycleStage::CycleStage(MachineState stage, std::string_view reason)
{
    MachineSupervisor& s = Supervisor();
    // Remembered so that stages can nest: an interruption during a tool change goes back to
    // ToolChange, not to Cycle.
    back_ = s.State();
    stage_ = stage;
    active_ = s.CycleActive() &&
              (back_ == MachineState::Cycle || back_ == MachineState::Held || back_ == MachineState::ToolChange);
    if (active_)
        s.SetState(stage, reason);
}

CycleStage::~CycleStage()
{
    if (active_)
        Supervisor().LeaveStage(stage_, back_);
}

// Without the holder check, a stage ending after the cycle's lease could disturb a state that is
// no longer the cycle's. The lock keeps holder and state from changing between the check and the
// transition.
void MachineSupervisor::LeaveStage(MachineState stage, MachineState back)
{
    std::lock_guard lock(mutex_);
    // An alarm stays; a released lease left the state to the next holder (or to rest).
    if (Holder() != MachineJob::Cycle || state_.load() != stage)
        return;
    SetStateLocked(back, "back to the cycle");
}

// Skips the state diagram and the log. A lease still out at this point would clear holder_ when it
// ends, even if another job had taken the machine since.
void MachineSupervisor::Reset()
{
    std::lock_guard lock(mutex_);
    state_ = MachineState::Disconnected;
    holder_ = MachineJob::None;
    moving_ = false;
    livePanel_ = 0;
    std::lock_guard alarmLock(alarmMutex_);
    alarm_.clear();
}

}  // namespace mivora
