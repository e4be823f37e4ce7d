#pragma once
// The time left of a running cycle, from the estimate of its program (machine/estimate.h).
#include <cstddef>
#include <memory>
#include <string>

namespace mivora {

struct ProgramEstimate;

// "1:02:05", "4:07", "0:12": hours only when there are some.
std::string FormatDuration(double seconds);

// The remaining time of a run. Where the cycle waited for the machine to stand, the time
// left is known from the estimate of the records left; from there it counts down with the
// clock, and never below the estimate of the records not yet sent. A change of the feed
// override rescales what is queued and what is still to send. The machine's pace, taken
// over the stretches between two standstills that ran about as estimated (an operator's
// pause is no pace), scales the rest within bounds.
class RemainingTime {
public:
    // `from`: the record the run starts at (a resumed job starts later), at rest.
    RemainingTime(std::shared_ptr<const ProgramEstimate> estimate, double startSeconds, std::size_t from = 0,
                  int overridePct = 100);
    // The cycle has sent the records before `done` by `nowSeconds`, at the feed override (%).
    void Progress(std::size_t done, double nowSeconds, int overridePct);
    // Seconds left at `nowSeconds`.
    double Left(double nowSeconds) const;
    // Estimate seconds of records [from, to) at the override, the rest of the run from `from`.
    double Expected(std::size_t from, std::size_t to, int overridePct) const;
    double Rest(std::size_t from, int overridePct) const;

private:
    double EstimateLeft(double nowSeconds) const;
    std::size_t InHandEnd() const;
    void TakePace(double took, double expected);

    std::shared_ptr<const ProgramEstimate> estimate_;
    std::size_t done_;
    int overridePct_;
    // The last moment the time left was known: estimate seconds left at that time.
    double anchorTime_, anchorLeft_;
    std::size_t anchorRecord_;
    double syncTime_;               // when the machine last stood (at anchorRecord_)
    bool overrideChanged_ = false;  // since the machine last stood
    double pace_ = 1, tookSum_ = 0, expectedSum_ = 0;
};

}  // namespace mivora
