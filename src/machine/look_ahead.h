#pragma once
#include <cstddef>

#include "core/machine_types.h"

namespace mivora {

// Where the path goes after the move being sent, for the junction speed at its end. Only a
// job that runs a program sees ahead; it hands itself to its motion (SetLookAhead).
class LookAhead {
public:
    // The first point in steps of the next feed or arc from program record `from` on,
    // continuing from program point `current`; false when none follows.
    virtual bool PristiBod(std::size_t from, const Osy& current, OsyInt& next) const = 0;

protected:
    ~LookAhead() = default;
};

}  // namespace mivora
