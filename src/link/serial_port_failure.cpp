/*
 * Turns the errno of a failed port open into one of three failure kinds, and each kind into the
 * operator's text, a help index and a log line. ReportPortOpenError looks up the user name first,
 * then asks for the log line and, if the error is to be shown, the text and help. Nothing here
 * keeps state between calls.
 */
#include "link/serial_port_failure.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>

#include "core/message_texts.h"

namespace mivora {

PortOpenFailure PortOpenFailureOf(int error)
{
    switch (error) {
        case EACCES:
        case EPERM:
            return PortOpenFailure::kNoPermission;
        // A terminal under TIOCEXCL refuses a further open() with EBUSY; a lock held elsewhere
        // makes a non-blocking flock() fail with EWOULDBLOCK.
        case EBUSY:
        case EWOULDBLOCK:
            return PortOpenFailure::kInUse;
        default:
            return PortOpenFailure::kCannotOpen;
    }
}

std::string PortOpenFailureText(PortOpenFailure failure, const std::string& device, const std::string& user)
{
    switch (failure) {
        case PortOpenFailure::kInUse:
            return "Com port " + device + " používá jiný program";
        case PortOpenFailure::kNoPermission: {
            // With no name known, a shell fills in $USER when the operator pastes the usermod
            // command.
            const std::string who = user.empty() ? "$USER" : user;
            return "Com port " + device + " není možné otevřít: uživatel " + who +
                   " nemá oprávnění k sériovým portům.\r\nPřidejte uživatele do skupiny dialout "
                   "(sudo usermod -aG dialout " +
                   who + ") a znovu se přihlaste.";
        }
        case PortOpenFailure::kCannotOpen:
            break;
    }
    return "Com port " + device + " není možné otevřít";
}

int PortOpenFailureHelp(PortOpenFailure failure)
{
    switch (failure) {
        case PortOpenFailure::kInUse:
            return kHelpPortInUse;
        case PortOpenFailure::kNoPermission:
            return 0;
        case PortOpenFailure::kCannotOpen:
            break;
    }
    return 22;
}

std::string PortOpenFailureLog(PortOpenFailure failure, const std::string& device, const std::string& user)
{
    switch (failure) {
        case PortOpenFailure::kInUse:
            return "Err:Com port " + device + " in use by another program";
        case PortOpenFailure::kNoPermission:
            return "Err:Com port " + device + " permission denied (user " + user + " not in group dialout?)";
        case PortOpenFailure::kCannotOpen:
            break;
    }
    // Empty tells the caller to write no log entry.
    return {};
}

std::string CurrentUserName()
{
    // The reentrant form: ports are opened from the auto-detection's thread too.
    passwd entry{};
    passwd* account = nullptr;
    char buffer[4096];
    // An unknown user id also returns 0 but leaves account null, so both are tested.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &account) != 0 || !account || !account->pw_name)
        return {};
    // Copied into the returned string here, since pw_name points into the local buffer.
    return account->pw_name;
}

}  // namespace mivora
