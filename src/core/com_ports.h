#pragma once
#include <string>

// Which device a numbered COM port means on this system. The operator and the
// configuration speak of COM numbers; the rule below lets any number point at any
// device without code changes (docs/serial-ports.md):
//
//   1. <program folder>/ports/COM<n>, when that entry exists (normally a symbolic link
//      made by the user, or by kpxsim --com n, to a serial device or pseudo-terminal);
//   2. otherwise /dev/ttyUSB<n-1>, where Linux puts the first USB serial adapter as
//      COM1, the second as COM2 and so on.

namespace mivora {

// <programDir>/ports: the folder whose entries name COM ports.
std::string ComPortsDir(const std::string& programDir);

// <programDir>/ports/COM<n>: where a link for COM n goes.
std::string ComLinkPath(const std::string& programDir, int comNumber);

// The device used for COM n when the ports folder has no entry for it; empty for a
// number below 1.
std::string ComDefaultDevice(int comNumber);

// The device path that COM n resolves to. An entry in the ports folder wins even
// when its link target is missing (a stopped simulator), so that opening it fails
// with the path the user set up instead of silently reaching another device.
std::string ComDevicePath(const std::string& programDir, int comNumber);

}  // namespace mivora
