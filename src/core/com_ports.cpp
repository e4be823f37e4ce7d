/*
 * Resolves a COM number to a device path, preferring an entry in the ports folder to the default
 * USB device.
 */
#include "core/com_ports.h"

#include <sys/stat.h>

namespace mivora {

std::string ComPortsDir(const std::string& programDir)
{
    return programDir + "/ports";
}

std::string ComLinkPath(const std::string& programDir, int comNumber)
{
    return ComPortsDir(programDir) + "/COM" + std::to_string(comNumber);
}

std::string ComDefaultDevice(int comNumber)
{
    if (comNumber < 1)
        return {};
    return "/dev/ttyUSB" + std::to_string(comNumber - 1);
}

std::string ComDevicePath(const std::string& programDir, int comNumber)
{
    const std::string link = ComLinkPath(programDir, comNumber);
    struct stat st {};
    // lstat examines the link itself; stat would follow it and fail on a missing target. An empty
    // programDir would point at /ports in the root.
    if (!programDir.empty() && lstat(link.c_str(), &st) == 0)
        return link;
    return ComDefaultDevice(comNumber);
}

}  // namespace mivora
