#pragma once
// The load error codes (TS_ErrCode, with its argument TS_ErrTmp), their operator messages
// and help texts. The parser, the analysis and the display preparation raise them; the
// load dialog shows them.
#include <cstdint>
#include <string>

namespace mivora {

enum LoadErrCode : int32_t {
    kLoadRunning = -1,
    kLoadOk = 0,
    kErrMissingX = 1,  // 2 and 3: Y and Z
    kErrMotionBeforeTool = 4,
    kErrIncompleteFirstRapid = 5,
    kErrToolRange = 6,
    kErrArcBeforeXyz = 7,
    kErrNoMotion = 8,
    kErrCycleG83Q = 9,
    kErrFileUnreadable = 10,
    kErrLineTooLong = 11,
    kErrOutOfMemory = 12,
    kErrInchProgram = 13,
    kErrDegenerateArc = 14,
    kErrBadFeed = 15,
    kErrNotText = 16,
    kErrArcTooFine = 17,
    kErrNumberOutOfRange = 18,
};

// Where a load failed: the first error wins and is never replaced within a load.
struct LoadFault {
    int32_t ErrCode = kLoadRunning;
    int32_t ErrTmp = 0;

    bool Failed() const { return ErrCode > 0; }
    void Set(int32_t code, int32_t tmp)
    {
        if (!Failed()) {
            ErrCode = code;
            ErrTmp = tmp;
        }
    }
};

// The message of a load error as the operator sees it ("Chyba při načítání G-kódu" and a
// line break, then the cause); fileName is named by the unreadable-file message.
std::string LoadErrorText(int32_t code, int32_t tmp, const std::string& fileName);
// Help index of the message, 0 when it has none.
int LoadErrorHelp(int32_t code);

}  // namespace mivora
