#pragma once
#include "core/machine_types.h"
#include "machine/motion_layer.h"
#include "machine/thread_runner.h"

// One jog: a straight rapid move of all axes together to the target the jog dialog
// chose, stopped by the operator's stop request or an interrupt input. No interruption
// panel is shown for a jog; the move just ends where it stopped.

namespace mivora {

class TJogTh : public MotionLayer {
public:
    // Create: copies the motion state and parameters, the speed (mm/s) and the target
    // (machine mm); marks ThreadRun entry 3.
    TJogTh(UiBridge& bridge, double speed, const Osy& target);
    ~TJogTh() override;

    // Runs Execute on its own thread; its end clears ThreadRun entry 3.
    void Start();
    bool Finished() const { return runner_.Finished(); }

    double TH_Speed{};
    Osy TH_Poloha;

private:
    void Execute();
    bool Move();

    ThreadRunner runner_;
};

}  // namespace mivora
