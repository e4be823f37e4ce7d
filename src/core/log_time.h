#pragma once
// Time and date texts of the event log, from the local clock.
#include <chrono>
#include <string>

namespace mivora {

// "hh:nn:ss.zzz": hours, minutes, seconds and milliseconds.
std::string LogTimeText(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// The short date "dd.mm.yyyy".
std::string LogDateText(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

}  // namespace mivora
