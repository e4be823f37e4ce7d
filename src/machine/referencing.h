#pragma once
#include <cstdint>
#include <string>

#include "core/machine_types.h"
#include "machine/motion_layer.h"
#include "machine/thread_runner.h"

// Machine referencing (homing): axis by axis in the order Z, Y, X the thread drives onto
// the reference switch, backs off slowly until it releases, retracts a fixed distance
// and then presets the position counter, so that machine coordinates are tied to the
// switches. Afterwards the machine may park. Progress goes to referencing_state.h.

namespace mivora {

class TRefMachTh : public MotionLayer {
public:
    // Create: copies what the referencing needs; marks ThreadRun entry 0.
    explicit TRefMachTh(UiBridge& bridge);
    // Waits for the thread when it still runs.
    ~TRefMachTh() override;

    // Starts Execute on its own thread; its end clears ThreadRun entry 0 and sets RefIdle.
    void Start();
    bool Finished() const { return runner_.Finished(); }

    Osy TH_VRef;
    OsyBol TH_Reforig;
    OsyBol TH_UseRefer;
    Osy TH_Limity;
    Osy TH_RefRetract;
    Osy TH_RefOverTravel;
    Osy TH_RefRetreat;
    int32_t TH_VektorDelay{};
    bool TH_ParkAfterRef{};
    std::string TH_IpIdKpx;

private:
    enum class Result { Ok, Error, CommError };
    enum class Wait { Switch, Ended, Stopped, CommError };

    void Execute();
    Result Begin();
    Result ReferenceAxis(int axis);
    Result Finish();
    void Park();
    void ErrorEnd(Result result);

    Result Stopped(int axis, const char* logLine, bool sendHalt);
    bool ArmAll();
    Wait WaitForSwitch();
    bool WaitWhileMoving(int axis, Result& result);
    bool SendMove(int32_t speed);
    int32_t Steps(int axis, double mm) const;
    int32_t AwayFromSwitch(int axis, double mm) const;
    std::string DistancesText(const char* separator) const;

    ThreadRunner runner_;
};

}  // namespace mivora
