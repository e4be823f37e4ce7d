// The remaining time of a running cycle, fitted from the program's estimate to the records
// the cycle has sent, the feed override and the machine's pace.
#include "machine/remaining_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "machine/estimate.h"

namespace mivora {

std::string FormatDuration(double seconds)
{
    const auto s = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

namespace {

// Motion never takes longer at a higher speed: the fitted time stays between the times
// estimated at the speeds either side (a path held back by its corners hardly speeds up).
double Between(double fit, double speed, double half, double feed, double twice)
{
    const auto within = [&](double a, double b) { return std::clamp(fit, std::min(a, b), std::max(a, b)); };
    if (speed >= 2)
        return std::clamp(fit, 0.0, twice);
    if (speed >= 1)
        return within(twice, feed);
    if (speed >= 0.5)
        return within(feed, half);
    return std::max(fit, half);
}

}  // namespace

RemainingTime::RemainingTime(std::shared_ptr<const ProgramEstimate> estimate, double startSeconds, std::size_t from,
                             int overridePct)
    : estimate_(std::move(estimate)),
      done_(std::min(from, estimate_->recordEnd.size())),
      overridePct_(overridePct),
      anchorTime_(startSeconds),
      anchorRecord_(done_),
      syncTime_(startSeconds)
{
    anchorLeft_ = Rest(done_, overridePct_);
}

double RemainingTime::Expected(std::size_t from, std::size_t to, int overridePct) const
{
    if (to <= from)
        return 0;
    const auto span = [&](const std::vector<double>& v) { return v[to - 1] - (from ? v[from - 1] : 0.0); };
    const double all = span(estimate_->recordEnd);
    const double feed = span(estimate_->feedEnd);
    const double speed = double(std::max(overridePct, 1)) / estimate_->overridePct;  // against the estimate's
    const std::size_t n = estimate_->feedEnd.size();
    if (estimate_->feedEndHalf.size() != n || estimate_->feedEndTwice.size() != n)
        return all - feed + feed / speed;
    // Feed time at a speed k as a + s / k + c k: ramps that keep their time, cruise that
    // shrinks, ramps that grow with the speed they reach. Exact at the three estimates.
    const double half = span(estimate_->feedEndHalf), twice = span(estimate_->feedEndTwice);
    const double c = (half - 3 * feed + 2 * twice) / 1.5;
    const double s = half - feed + c / 2;
    const double a = feed - s - c;
    return all - feed + Between(a + s / speed + c * speed, speed, half, feed, twice);
}

double RemainingTime::Rest(std::size_t from, int overridePct) const
{
    const std::vector<double>& end = estimate_->recordEnd;
    const double park = estimate_->total - (end.empty() ? 0.0 : end.back());
    return Expected(from, end.size(), overridePct) + park;
}

void RemainingTime::Progress(std::size_t done, double nowSeconds, int overridePct)
{
    done = std::clamp(done, done_, estimate_->recordEnd.size());
    if (overridePct != overridePct_) {
        // The override acts on the queued motion at once, and on all that is still to send.
        const std::size_t after = InHandEnd();
        const double going = std::max(0.0, EstimateLeft(nowSeconds) - Rest(after, overridePct_));
        const double before = Expected(anchorRecord_, after, overridePct_);
        const double scale = before > 0 ? Expected(anchorRecord_, after, overridePct) / before : 1.0;
        anchorLeft_ = going * scale + Rest(after, overridePct);
        anchorTime_ = nowSeconds;
        overridePct_ = overridePct;
        overrideChanged_ = true;
    }
    if (done == done_)
        return;
    done_ = done;
    if (!estimate_->atRest[done - 1])
        return;
    // The machine stands where the estimate says record done - 1 ends.
    TakePace(nowSeconds - syncTime_, Expected(anchorRecord_, done, overridePct_));
    syncTime_ = anchorTime_ = nowSeconds;
    anchorRecord_ = done;
    anchorLeft_ = Rest(done, overridePct_);
    overrideChanged_ = false;
}

void RemainingTime::TakePace(double took, double expected)
{
    // A stretch too short to tell, or one the operator stretched (a tool change, a stop),
    // says nothing of the machine's pace.
    constexpr double kMinStretch = 0.05, kMinSample = 5.0;
    if (overrideChanged_ || expected < kMinStretch || took < 0.5 * expected || took > 2 * expected)
        return;
    tookSum_ += took;
    expectedSum_ += expected;
    if (expectedSum_ >= kMinSample)
        pace_ = std::clamp(tookSum_ / expectedSum_, 0.8, 1.25);
}

double RemainingTime::EstimateLeft(double nowSeconds) const
{
    return std::max(anchorLeft_ - (nowSeconds - anchorTime_) / pace_, Rest(InHandEnd(), overridePct_));
}

std::size_t RemainingTime::InHandEnd() const
{
    // The record in hand may be under way: only the records after it are surely still to run.
    return std::min(done_ + 1, estimate_->recordEnd.size());
}

double RemainingTime::Left(double nowSeconds) const
{
    return pace_ * EstimateLeft(nowSeconds);
}

}  // namespace mivora
