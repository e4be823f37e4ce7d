/*
 * Raises the calling thread's nice value, capped at 19.
 */
#include "core/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mivora {

void LowerThisThreadPriority(int steps)
{
    const auto self = static_cast<id_t>(gettid());
    // -1 is also a valid nice value, so only errno reveals a failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        setpriority(PRIO_PROCESS, self, std::min(nice + steps, 19));
}

}  // namespace mivora
