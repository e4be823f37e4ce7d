#include "machine/spindle_thread.h"

#include <chrono>
#include "machine/machine_supervisor.h"

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/operator_requests.h"
#include "machine/safe_stop.h"

namespace mivora {

TVretenoTH::TVretenoTH(UiBridge& bridge, uint8_t dir, bool dwell)
    : MotionLayer(bridge), TH_RunDir(dir), TH_RunDwell(dwell)
{
    TLog::Sys("Dbg:Threads.Jog create");
    CopyFromGlobals();
    outputs.TH_MulOtacky = 1.0;
    outputs.TH_JogDialog = true;
}

void TVretenoTH::Execute()
{
    CommFailure = false;
    outputs.VretenoSpeed(TH_RunDir, TH_RunDwell);
    if (CommFailure) {
        // The unit may hold the spindle half switched: everything goes off.
        SafeStopOptions options;
        options.linkRetryMs = LinkStopRetryMs();
        MakeSafe(*this, "spindle failed", options);
    }
    Vreteno = outputs.TH_Vreteno;
    Port0 = outputs.TH_Port0;
}

void SpindleRunner::Start(UiBridge& bridge, uint8_t dir, bool dwell)
{
    Join();
    MachineLease lease;
    if (dir == 5 && !Supervisor().MayAcquire(MachineJob::Spindle)) {
        // Switching off is never refused: the job that holds the machine is stopped first,
        // and the spindle goes off once it has given the machine back.
        TLog::Sys("Usr:Spindle off while the machine is held - stop");
        PostStop();
    } else {
        lease = Supervisor().Acquire(MachineJob::Spindle);
        if (!lease)
            return;
    }
    // Made here, on the window thread, from the settings as they stand; a switch-off that
    // waits reads the spindle's state once the other job has handed it back.
    auto spindle = lease ? std::make_unique<TVretenoTH>(bridge, dir, dwell) : nullptr;
    running_ = true;
    thread_ =
        std::thread([this, &bridge, dir, dwell, lease = std::move(lease), spindle = std::move(spindle)]() mutable {
            if (!lease) {
                lease = AwaitMachine();
                if (lease)
                    spindle = std::make_unique<TVretenoTH>(bridge, dir, dwell);
            }
            if (spindle) {
                spindle->Execute();
                lease.Release();
            }
            running_ = false;
        });
}

MachineLease SpindleRunner::AwaitMachine()
{
    constexpr int kWaitMs = 10000;
    constexpr int kPollMs = 10;
    for (int waited = 0; waited < kWaitMs; waited += kPollMs) {
        if (Supervisor().MayAcquire(MachineJob::Spindle))
            if (MachineLease lease = Supervisor().Acquire(MachineJob::Spindle))
                return lease;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    TLog::Sys("Err:Spindle off not sent, the machine was not given back");
    return {};
}

void SpindleRunner::Join()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace mivora
