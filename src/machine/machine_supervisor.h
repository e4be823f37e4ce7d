#pragma once
// The one owner of the machine. Every job that moves the machine or switches its outputs
// (referencing, jog, tool measurement, spindle, the program cycle and its resume) asks the
// supervisor for the machine and gives it back; while one job holds it no other gets it,
// except the measurement a tool change or an interruption of the cycle asks for, which
// runs as part of the cycle. The machine state changes only through SetState, which logs
// every transition and refuses one the state diagram does not have. The window and the
// CLI read the state to decide what the operator may do.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace mivora {

enum class MachineState : uint8_t {
    Disconnected,  // no link to the unit
    Idle,          // connected, nobody holds the machine
    Referencing,
    Jog,
    Measuring,  // a tool measurement, on its own or inside a cycle's tool change or interruption
    Spindle,    // the spindle switched from the jog dialog
    Cycle,      // a program runs (or resumes)
    Held,       // the cycle is interrupted, the operator decides
    ToolChange,
    Alarm,  // the station could not confirm the machine stands: motion is locked
};

enum class MachineJob : uint8_t { None, Referencing, Jog, Measurement, Spindle, Cycle };

const char* MachineStateName(MachineState state);
// What the operator reads of the state.
const char* MachineStateText(MachineState state);

class MachineSupervisor;

// The machine held by one job; given back when released or destroyed.
class MachineLease {
public:
    MachineLease() = default;
    MachineLease(MachineLease&& other) noexcept;
    MachineLease& operator=(MachineLease&& other) noexcept;
    MachineLease(const MachineLease&) = delete;
    MachineLease& operator=(const MachineLease&) = delete;
    ~MachineLease() { Release(); }

    explicit operator bool() const { return job_ != MachineJob::None; }
    MachineJob Job() const { return job_; }
    void Release();

private:
    friend class MachineSupervisor;
    MachineLease(MachineSupervisor* owner, MachineJob job, bool nested, MachineState back)
        : owner_(owner), job_(job), nested_(nested), back_(back)
    {
    }
    MachineSupervisor* owner_ = nullptr;
    MachineJob job_ = MachineJob::None;
    bool nested_ = false;  // a measurement inside the cycle
    MachineState back_{};  // the cycle's state a nested job returns to
};

class MachineSupervisor {
public:
    MachineState State() const;
    MachineJob Holder() const { return holder_.load(); }
    bool Holds(MachineJob job) const { return Holder() == job; }
    bool Busy() const { return Holder() != MachineJob::None; }

    // Whether `job` would get the machine now; `why` gets the operator's reason when not.
    bool MayAcquire(MachineJob job, std::string* why = nullptr) const;
    // Asks for the machine: an empty lease (and the reason logged and in `why`) when refused.
    MachineLease Acquire(MachineJob job, std::string* why = nullptr);

    // The one place the state changes: logs "Sys:Machine <from> -> <to> (<reason>)", or
    // refuses a transition the diagram does not have (logged, false). Idle and
    // Disconnected follow the link: nobody holding the machine is one of the two.
    bool SetState(MachineState to, std::string_view reason);

    // The station cannot show that the machine stands: motion stays locked until the
    // operator acknowledges after a fresh standstill read.
    void RaiseAlarm(std::string_view reason);
    // The operator's acknowledgement of an alarm; `standstillRead` is the fresh read that
    // shows the unit stands. False while the alarm stays.
    bool AcknowledgeAlarm(bool standstillRead);
    std::string AlarmText() const;

    // A motion of the holding job is in progress (the window's keys act on it then).
    void SetMoving(bool moving) { moving_ = moving; }
    bool Moving() const { return moving_.load(); }
    // Which window shows the live position: 2 jog, 17 referencing, 19 interruption,
    // 26 sensor, 27 tool change; returns the one before.
    int32_t ShowLiveOn(int32_t panel) { return livePanel_.exchange(panel); }
    int32_t LivePanel() const { return livePanel_.load(); }
    // A program cycle holds the machine (runs, is interrupted or changes a tool).
    bool CycleActive() const { return Holds(MachineJob::Cycle); }

    // Back to the start: disconnected, nobody holding, no alarm. Only without running jobs.
    void Reset();

private:
    friend class MachineLease;
    friend class CycleStage;
    // The end of a cycle's stage: back to `back` only while the cycle still holds the
    // machine in that stage, checked and changed in one step.
    void LeaveStage(MachineState stage, MachineState back);
    void Release(MachineLease& lease);
    bool SetStateLocked(MachineState to, std::string_view reason);
    // A measurement that a tool change or an interruption of the cycle asks for.
    bool NestedMeasurement(MachineJob job) const;

    mutable std::mutex mutex_;
    std::atomic<MachineState> state_{MachineState::Disconnected};
    std::atomic<MachineJob> holder_{MachineJob::None};
    std::atomic<bool> moving_{false};
    std::atomic<int32_t> livePanel_{0};
    mutable std::mutex alarmMutex_;
    std::string alarm_;
};

// The station's one supervisor.
MachineSupervisor& Supervisor();

// A stage of the program cycle for the time of a scope (a tool change, an interruption):
// the state enters it and returns to where it was, unless an alarm came meanwhile. Outside
// a cycle (an interruption of a referencing or a jog) it changes nothing; nor does its end
// once the cycle has given the machine back (the state then belongs to whoever holds it).
class CycleStage {
public:
    CycleStage(MachineState stage, std::string_view reason);
    ~CycleStage();
    CycleStage(const CycleStage&) = delete;
    CycleStage& operator=(const CycleStage&) = delete;

private:
    bool active_ = false;
    MachineState stage_{};
    MachineState back_{};
};

}  // namespace mivora
