#pragma once
// Bringing the machine to a safe rest: at connect, at every cycle start and resume, and at
// the end of every job that failed. What the unit does is read, never assumed: a station
// that was killed may have left it running a queue with the spindle on.
#include <string_view>

namespace mivora {

class MotionLayer;

enum class SafeEnd {
    Standing,     // standstill read, queue dropped, outputs off, position read
    StillMoving,  // standstill not confirmed within the limit: alarm raised
    NoLink,       // the unit did not answer: alarm raised
};

struct SafeStopOptions {
    bool stop = false;          // send "H" even when the unit reports no motion
    bool spindleDwell = false;  // wait the spindle's stop dwell (it may have been turning)
    int standstillMs = 2000;    // how long standstill is awaited after "H"
    int linkRetryMs = 0;        // how long "H" is repeated while the link does not answer
};

// In this order: "SR6" (is a motion in progress?); "H" when it is (or `stop`) and position
// reads until two agree; "D" (the unit drops its queue) and "SR6" until its bit 6 is clear;
// the outputs off and the converter to 0,
// whatever the station recorded; the position read into `m`. The spindle is never switched
// off while the unit still moves. When standstill is not confirmed, "H" once more and the
// supervisor's alarm; the caller tells the operator (kMayStillMoveText). Leaves CommFailure
// as it found it when the machine was made safe, set otherwise.
SafeEnd MakeSafe(MotionLayer& m, std::string_view why, const SafeStopOptions& options = {});

// The outputs off and the converter to 0 whatever the station recorded, on a machine that
// stands, each repeated for up to `linkRetryMs` while the unit does not take it; with
// `dwell` the spindle's stop dwell is waited when it may have been turning. False when the
// unit did not take them (logged).
bool SwitchEverythingOff(MotionLayer& m, bool dwell, int linkRetryMs = 0);

// How long a stop is repeated on a dead line: five times what the link itself tries.
int LinkStopRetryMs();

// The operator's text when the machine could not be shown to stand.
inline constexpr const char* kMayStillMoveText =
    "Nelze potvrdit, že stroj stojí: může se stále pohybovat.\r\n"
    "Použijte nouzové zastavení stroje (STOP tlačítko na stroji)!";

}  // namespace mivora
