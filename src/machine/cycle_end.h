#pragma once
#include <cstdint>

namespace mivora {

// How a run of the program ended, for the operator's report, the journal and the exit code.
enum class CycleEnd : uint8_t {
    Completed,    // every record done
    ByOperator,   // the operator ended it (interruption panel, tool-change panel, a signal)
    LinkFailure,  // the link to the unit failed
    OutOfTravel,  // a vector would have left the machine's travel
};

}  // namespace mivora
