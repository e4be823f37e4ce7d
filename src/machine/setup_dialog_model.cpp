#include "machine/setup_dialog_model.h"

#include "core/conversions.h"
#include "core/machine_state.h"

#include <limits>

namespace mivora {

void AutoCloseCounter::Start()
{
    // Without a timer interval there is no tick length: such a dialog never closes by
    // itself rather than at once.
    limit_ = RGlob.StatTimInterval > 0 ? TruncToInt(RGlob.AutoCloseDelay * 1000.0 / RGlob.StatTimInterval)
                                       : std::numeric_limits<int32_t>::max();
    count_ = 0;
}

bool AutoCloseCounter::Tick()
{
    if (count_ <= limit_)
        ++count_;
    return count_ > limit_;
}

}  // namespace mivora
