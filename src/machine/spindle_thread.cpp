#include "machine/spindle_thread.h"

#include "core/event_log.h"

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
    auto spindle = std::make_unique<TVretenoTH>(bridge, dir, dwell);
    running_ = true;
    thread_ = std::thread([this, spindle = std::move(spindle)] {
        spindle->Execute();
        running_ = false;
    });
}

void SpindleRunner::Join()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace mivora
