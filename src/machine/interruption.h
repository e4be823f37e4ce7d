#pragma once
#include <cstdint>
#include <string>

#include "core/indexed_array.h"

// Texts of the interruption panel and the operator's answers to it.

namespace mivora {

inline constexpr const char* kPreruseniCause = "Přerušení";

// What stopped the machine, as the panel words it: "Uživatel (klav.)" for a software
// stop, "Uživatel (STOP)" when the highest cause input is the Stop button input, else
// the configured name of the highest cause input (empty when none is set).
std::string PreruseniInfo(bool software, uint16_t causeInputs, bool inputStop, int32_t inStopNum,
                          const IndexedArray<std::string, 0, 15>& names);

// The panel's buttons (window thread): the decision, then the event the cycle waits on.
void SbtnContClick();     // continue
void SbtnEndClick();      // end: park and stop the program
void SbtnEndHereClick();  // end where the machine stands, without the park (a signal's stop)

// The decision of SbtnEndHereClick.
inline constexpr uint8_t kIntrEndHere = 3;
void SbtnPevSenzClick();  // measure the tool on the fixed sensor

}  // namespace mivora
