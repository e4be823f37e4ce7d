#pragma once
// The operator texts, filled once at start-up by the language initialisation and only
// read afterwards.
#include <string>

#include "core/indexed_array.h"

namespace mivora {

// Short operator messages and captions. Every module spells its texts where it shows
// them, so the table only keeps its size for texts added later.
extern IndexedArray<std::string, 0, 327> MsgText;
// Help texts of the message dialog; index 0 of a message means no help.
extern IndexedArray<std::string, 1, 34> MsgHelp;
// Captions of the canned cycles.
extern IndexedArray<std::string, 1, 7> CycleName;

// Help texts added to the table's original 33.
inline constexpr int kHelpPortInUse = 34;

// Fills the three tables with the Czech texts and logs "Sys:Init Czech".
void InitCzech();

// Help text by index; "" for 0, for an index without text and outside 1..34.
std::string HelpText(int index);

}  // namespace mivora
