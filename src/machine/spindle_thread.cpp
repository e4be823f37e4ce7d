#include "machine/spindle_thread.h"
#include "machine/machine_supervisor.h"

#include "core/event_log.h"
#include "core/operator_requests.h"

namespace mivora {

TVretenoTH::TVretenoTH(UiBridge& bridge, uint8_t dir, bool dwell)
    : MotionLayer(bridge), TH_RunDir(dir), TH_RunDwell(dwell)
{
    TLog::Sys("Dbg:Threads.Jog create");
    CopyFromGlobals();
    TH_MulOtacky = 1.0;
    TH_JogDialog = true;
}

void TVretenoTH::Execute()
{
    VretenoSpeed(TH_RunDir, TH_RunDwell);
    Vreteno = TH_Vreteno;
    Port0 = TH_Port0;
}

void SpindleRunner::Start(UiBridge& bridge, uint8_t dir, bool dwell)
{
    Join();
    MachineLease lease = Supervisor().Acquire(MachineJob::Spindle);
    if (!lease) {
        // Switching off is never refused: the job that holds the machine is stopped, and
        // its stop switches the spindle off once the machine stands.
        if (dir == 5) {
            TLog::Sys("Usr:Spindle off while the machine is held - stop");
            PostStop();
        }
        return;
    }
    auto spindle = std::make_unique<TVretenoTH>(bridge, dir, dwell);
    running_ = true;
    thread_ = std::thread([this, spindle = std::move(spindle), lease = std::move(lease)]() mutable {
        spindle->Execute();
        lease.Release();
        running_ = false;
    });
}

void SpindleRunner::Join()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace mivora
