#pragma once
// The main window's first showing after the connection, and its end: the steps every
// front end of the station shares beside StationCreate and StationLoadSettings.
#include <string>

#include "config/machine_params.h"
#include "core/machine_types.h"

namespace mivora {

// Reads the machine position from the counter into the shared motion state (and the
// live position). False when the unit does not answer.
bool ReadStartPosition();

// The operator's acknowledgement of the alarm: a fresh read must show the unit standing
// (it is stopped and its outputs switched off first). False while the alarm stays.
bool AcknowledgeMachineAlarm();

// The start-up question before the automatic referencing, naming the position the
// controller holds now.
std::string StartReferQuestion(const Osy& position);
// Its help index.
inline constexpr int kStartReferHelp = 26;

// The end of the program: the command list saved as "Last-" + unit identification,
// "Sys:End Mivora", the parameter file saved when AutoSaveCFGprogEnd is on, and the
// system log. A parameter file that existed but could not be read at start-up is not
// replaced by the defaults this run worked with: the save is skipped and logged.
void StationShutdown(ParamLoadResult startupLoad);

}  // namespace mivora
