#pragma once
#include <cstdint>
#include <memory>

#include "core/machine_state.h"
#include "machine/motion_settings.h"

namespace mivora {

class UiBridge;
struct OutputKind;

// The part of a machine job that switches the spindle, coolant, air blow and laser, waits
// the dwells and reads the inputs. It keeps the job's copies of the output records and the
// output byte, and the spindle's speed override.
//
// Runs on the job's thread and talks to the unit through the transport; after each
// exchange the caller tests CommFailure.
class MotionOutputs {
public:
    MotionOutputs(UiBridge& bridge, std::shared_ptr<const MotionSettings> settings);
    MotionOutputs(const MotionOutputs&) = delete;
    MotionOutputs& operator=(const MotionOutputs&) = delete;

    // The output records, the output byte and the spindle override as the last job left them.
    void TakeFromGlobals();
    // Their run-time state back for the next job, so the shadow of the output byte and the
    // spindle's last direction stay true to the unit.
    void HandBack() const;

    // Waits `ms` with a countdown on the window; with `inputs` an armed input or the stop
    // request cuts it short. True when it ran to the end.
    bool CekejProdlevu(int32_t ms, bool inputs);
    uint16_t CtiVstupy();
    // dir 3 starts the spindle clockwise (or re-applies its speed), 5 stops it.
    bool VretenoSpeed(uint8_t dir, bool dwell);
    bool ChlazeniOn(bool dwell);
    bool ChlazeniOff();
    bool OfukOn(bool dwell);
    bool OfukOff();
    bool LaserOn(bool dwell);
    bool LaserOff();
    bool DoplnProdlevuVretena();
    bool DoplnProdlevuChlazeni();
    bool DoplnProdlevuOfuku();
    // The rest of the start dwells of spindle, coolant and air blow, in that order; false
    // when one of them was cut short (the others are not waited for then).
    bool DoplnProdlevy();

    const MotionSettings& Settings() const { return *settings_; }

    UiBridge& TH_Bridge;
    RVreteno TH_Vreteno;
    ROut TH_Chlazeni, TH_Ofuk, TH_Laser;
    uint8_t TH_Port0{};
    double TH_MulOtacky{}, TH_OrigOtacky{};
    double TH_LastDwellTime{};  // ms
    // Set by a dwell that an input or a stop cut short. Not every switch says so in its
    // result (an output reports whether its command was taken), so a caller that must know
    // clears it before the switch and reads it after.
    bool TH_ProdlevaPrerusena = false;
    // The spindle switch also shows its state on the jog dialog's spindle button.
    bool TH_JogDialog = false;

private:
    bool OutputOn(const OutputKind& kind, bool dwell);
    bool OutputOff(const OutputKind& kind);
    // Waits for what is left of a start dwell begun at `onTime` (days).
    bool DoplnProdlevu(double startDwell, double onTime);
    bool SendPort0();

    std::shared_ptr<const MotionSettings> settings_;
};

}  // namespace mivora
