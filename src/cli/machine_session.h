#pragma once
// What the machine commands of mivora-cli share: the station brought up as the main
// window brings it up (defaults, parameter file, connection, position), and the set-up
// dialogs run to their end without a window.

#include "core/stop_signals.h"

namespace mivora {
class UiBridge;
}

namespace mivora::cli {

// Presses the dialog's Halt once when a stop signal came while its work runs.
template <typename Dialog>
void HaltOnStopSignal(Dialog& dialog, bool& halted)
{
    if (StopSignalReceived() != 0 && !halted && dialog.Running()) {
        dialog.SbtnCancelClick();
        halted = true;
    }
}

// The station's start-up (defaults, parameter file, dialect), the connection to the unit and the first position read.
// False (with the reason on standard error) when the program folder is not yet configured
// or the unit cannot be reached.
bool ConnectMachine();

// References the machine as the referencing dialog does and waits for the end; prints
// the distances each axis was from its reference point. True when referenced.
bool ReferenceHeadless(UiBridge& bridge);

// The sensor dialog shown for a bridge's ShowSensorDialog: it starts the measurement
// and returns at once; the measurement's end signals a waiting cycle.
void ShowSensorDialogHeadless(UiBridge& bridge, int type);

}  // namespace mivora::cli
