#pragma once
// Messages of a run without a window go to the terminal.

namespace mivora::cli {

// Shows every message on standard error; questions are answered OK when assumeYes is
// set (the --yes option), Cancel otherwise.
void InstallConsoleMessages(bool assumeYes);

}  // namespace mivora::cli
