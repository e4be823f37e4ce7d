#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "machine/motion_settings.h"

namespace mivora {

// The part of a machine job that speaks to the unit's three modules (interpolator, counter,
// frequency converter) at the addresses of the job's settings: one command text in, one
// result code out; the caller tests CommFailure after each.
class UnitModules {
public:
    explicit UnitModules(std::shared_ptr<const MotionSettings> settings) : settings_(std::move(settings)) {}

    uint8_t Ip(const std::string& text) const;
    uint8_t Cnt(const std::string& text) const;
    uint8_t Frekv(const std::string& text) const;

private:
    std::shared_ptr<const MotionSettings> settings_;
};

}  // namespace mivora
