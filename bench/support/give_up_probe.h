#pragma once
// The give-up table of the fault benchmark: each machine job, hit while it works by a burst
// of damaged or lost replies, a dead line or a refusing unit, must give up and leave the
// simulated unit stopped with everything off. One probe is one job against one failure.
#include <string>

namespace mivora::bench {

enum class ProbeJob { Cycle, Resume, Referencing, Jog, Measurement, Spindle };
enum class ProbeFailure { DamagedReplies, LostReplies, DeadLine, Refused };

inline constexpr ProbeJob kProbeJobs[] = {ProbeJob::Cycle, ProbeJob::Resume,      ProbeJob::Referencing,
                                          ProbeJob::Jog,   ProbeJob::Measurement, ProbeJob::Spindle};
inline constexpr ProbeFailure kProbeFailures[] = {ProbeFailure::DamagedReplies, ProbeFailure::LostReplies,
                                                  ProbeFailure::DeadLine, ProbeFailure::Refused};

const char* ProbeName(ProbeJob job);
const char* ProbeName(ProbeFailure failure);

// What the unit held two simulated seconds after the job ended: "safe", or what was wrong
// ("moving", "queued", "outputs FA", "converter 417", "inputs", "journal", "no give-up",
// "stuck" when the job did not end).
std::string ProbeGiveUp(ProbeJob job, ProbeFailure failure, bool checksum);

}  // namespace mivora::bench
