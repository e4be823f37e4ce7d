#pragma once
// The --adapt option of load, run and estimate: a program the dialect refuses, or whose
// feeds cannot be meant, is adapted with the operator's consent and loaded from the adapted
// text; without the option the station says what --adapt would assume, or why it would
// refuse too. Nothing is adapted silently.
#include <string>

#include "nc/adapt_program.h"
#include "nc/loader.h"

namespace mivora::cli {

struct AdaptedLoad {
    int32_t ErrCode = 0;
    int32_t ErrTmp = 0;
    bool Adapted = false;    // the loaded program is the adapted text
    AdaptResult Adaptation;  // when the adaptation was looked at
    bool Looked = false;
};

// Loads `file` as the load dialog does, then adapts it when the dialect refused it or flagged
// its feeds and `adapt` is set. Prints the feed warning, the assumptions or the refusal.
// False when the file does not exist.
// toStderr: the messages go to stderr (beside JSON output).
bool LoadAdapting(TLoadData& loader, const std::string& file, bool adapt, AdaptedLoad& out, bool toStderr = false);

}  // namespace mivora::cli
