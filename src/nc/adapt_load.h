#pragma once
// Loading a program adapted with the operator's consent: the adapted text in place of the
// file's, read by the dialect's rules with its multipliers at 1 (the adapted text is in
// millimetres and mm/s) and its tool-change checks on.
#include <string>

#include "nc/adapt_program.h"
#include "nc/loader.h"

namespace mivora {

// Reads the file and adapts it (the station's dialect settings give the configured M codes).
// A file that cannot be read is refused with the loader's message.
AdaptResult AdaptFile(const std::string& fileName, int32_t tool = 1);

LoaderSettings AdaptedLoaderSettings(LoaderSettings settings, const AdaptResult& adapted);

// The file "Uložit přizpůsobený" writes: beside the original, "name.adapted.ext", and
// "name.adapted-2.ext", … when that exists: an existing file is never overwritten.
std::string AdaptedFileName(const std::string& fileName);
// Writes the adapted text to a new file beside the original; false with the reason (Czech).
bool SaveAdapted(const std::string& fileName, const AdaptResult& adapted, std::string& savedAs, std::string& error);

// The event log line of an adapted load: "Sys:NC adapted <file> (keys)".
void LogAdaptation(const std::string& fileName, const AdaptResult& adapted);

}  // namespace mivora
