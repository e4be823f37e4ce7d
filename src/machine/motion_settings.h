#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/indexed_array.h"
#include "core/machine_types.h"
#include "machine/travel.h"

// Every setting the motion of a machine job uses, taken once from the station's globals
// when the job is made and constant for its whole run: a change of the configuration
// while a job runs reaches the next job, never half of this one.

namespace mivora {

struct MotionSettings {
    // Addresses of the interpolator, the position counter and the spindle converter
    // ('N': none).
    char IpAdr{}, CntAdr{}, FrekvAdr{};

    // Position reads: the interval of the reads while a vector waits, the retries.
    int32_t PosInterval{};
    int32_t ErrSleep{}, ErrAtempts{};

    // Conversions: steps per mm, the smallest of them, the XY squareness.
    Osy KrNaMm;
    double MinKrNaMm{};
    double KompenzaceZkoseniXY{};

    // Speeds (mm/s), step rates and the interpolator's parameters.
    Osy VMax;
    double Vmin{}, VmaxR1{};
    Osy VmaxSS;
    double MezniUhel{}, VelMaxChange{};
    double Akcelerace{}, AkceleraceG0{}, ShortVector{};
    int32_t MinPulsu{}, MaxPulsu{};
    double Rychloposuv{};
    double OsOut{};
    // The unit corrects vector speeds itself ("VK").
    bool VKorekceJednotka{};

    // The operator's overrides: the step of one press (percent), the feed's unit shown.
    double ZmenaPosuvu{}, ZmenaOtacek{};
    bool FeedUnitmmpm{};

    // The park.
    OsyBol UsePark;
    Osy Parkovani;

    // The interrupt inputs and what an interruption does.
    uint16_t IntrEnable{}, IntrPolarita{};
    bool OnIntrUp{};
    double IntrAproachDist{};
    bool InputStop{};
    int32_t InStopNum{};
    IndexedArray<std::string, 0, 15> IntrName;

    // Soft limits: the travel, the few counts a braking axis creeps on (mm), and whether
    // the machine was referenced when the job was made (only then do they hold).
    Travel TravelLimits;
    Osy TravelSlack;
    bool Referenced{};
};

// The settings as the globals hold them now (window thread, before a job starts).
std::shared_ptr<const MotionSettings> TakeMotionSettings();

}  // namespace mivora
