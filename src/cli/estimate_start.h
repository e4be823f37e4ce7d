#pragma once
// Where the estimate's run starts: the machine is not asked (the serial port stays closed).
#include <optional>
#include <string>

#include "core/machine_types.h"

namespace mivora::cli {

struct EstimateStart {
    Osy position;        // machine mm
    const char* source;  // "--from", "journal", "park"
};

// The point given, else the last position the station recorded in its job journal, else
// the park position.
EstimateStart ChooseEstimateStart(const std::optional<Osy>& from);

// Puts the machine model there (CountPos, FyzickaPoloha), as a read of the counter would.
void PlaceMachineAt(const Osy& position);

}  // namespace mivora::cli
