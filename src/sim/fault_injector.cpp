/*
 * Decides from a seeded generator which requests and replies go wrong, and damages reply text.
 * Configure starts the sequence and Draw consumes it. Corrupt turns the drawn numbers into a
 * position and a character.
 */
#include "sim/fault_injector.h"

namespace mivora::sim {

void FaultInjector::Configure(const FaultOptions& options)
{
    options_ = options;
    random_.seed(options.seed);
}

double FaultInjector::Uniform()
{
    // From the raw generator output, which is the same on every platform.
    return static_cast<double>(random_() >> 8) / 16777216.0;
}

FaultDraw FaultInjector::Draw()
{
    FaultDraw draw;
    draw.lostRequest = Uniform() < options_.lostRequestRate;
    draw.lostReply = Uniform() < options_.lostReplyRate;
    draw.corruptReply = Uniform() < options_.corruptReplyRate;
    draw.busy = Uniform() < options_.busyRate;
    draw.where = random_();
    draw.what = random_();
    return draw;
}

bool FaultInjector::TakeNextRefusal(std::string_view command)
{
    // The first character is the address, so the bodies ">" and "?" are exempt from refusal.
    if (command.size() < 2 || command.substr(1) == ">" || command.substr(1) == "?")
        return false;
    if (command.substr(0, options_.refusePrefix.size()) != options_.refusePrefix)
        return false;
    return TakeOne(options_.refuseNext);
}

void FaultInjector::Corrupt(std::string& reply, const FaultDraw& draw)
{
    if (reply.empty())
        return;
    char& victim = reply[draw.where % reply.size()];
    // Space plus 0 to 94 covers the printable characters up to '~'; a remainder of 33 gives 'A',
    // and a victim that is already 'A' becomes 'B'.
    char replacement = static_cast<char>(' ' + draw.what % 95);
    if (replacement == victim)
        replacement = replacement == '~' ? '!' : static_cast<char>(replacement + 1);
    victim = replacement;
}

}  // namespace mivora::sim
