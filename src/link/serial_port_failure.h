#pragma once
// Why a serial port did not open, and what the operator is told about it. On Linux a
// serial device belongs to the group dialout: a user outside it finds the port there but
// may not open it, which is neither "missing" nor "in use" and has its own fix.
#include <string>

namespace mivora {

enum class PortOpenFailure {
    kCannotOpen,    // missing, unplugged, no terminal device
    kInUse,         // another program holds it
    kNoPermission,  // there, but this user may not open it
};

// The failure an errno of open() or flock() stands for.
PortOpenFailure PortOpenFailureOf(int error);

// The operator's message ("Com port <device> ..."): for a missing permission it names the
// user and the fix.
std::string PortOpenFailureText(PortOpenFailure failure, const std::string& device, const std::string& user);

// The message dialog's help index for it (0: the text says everything).
int PortOpenFailureHelp(PortOpenFailure failure);

// The system log's line for it, "" when the failure needs none.
std::string PortOpenFailureLog(PortOpenFailure failure, const std::string& device, const std::string& user);

// The login name of the user running the station ("" when the system does not tell).
std::string CurrentUserName();

}  // namespace mivora
