#include "sim/line_speed.h"

// The kernel's termios2 reports the rate as a number, also for rates set with BOTHER;
// <termios.h> defines the same names differently and must stay out of this file.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace mivora::sim {

int LineSpeed(int fd)
{
    termios2 settings{};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return 0;
    return static_cast<int>(settings.c_ispeed);
}

}  // namespace mivora::sim
