#pragma once
// The operator's requests to the job that holds the machine: one mailbox, written by the
// window, the CLI, the input polling and the signal watcher, consumed by the job at named
// points (between vectors, in its waits). Stop is never refused: whoever posts it, the job
// that moves the machine sends "H" at its next point, and the link takes it ahead of a
// queued packet.
#include <array>
#include <atomic>
#include <cstdint>

namespace mivora {

enum class OperatorRequest : uint8_t { Stop, FeedUp, FeedDown, SpindleUp, SpindleDown };

class RequestMailbox {
public:
    void Post(OperatorRequest r) { Slot(r) = true; }
    // Consumes the request; true when it was posted.
    bool Take(OperatorRequest r) { return Slot(r).exchange(false); }
    bool Pending(OperatorRequest r) const { return posted_[std::size_t(r)].load(); }
    void Withdraw(OperatorRequest r) { Slot(r) = false; }
    // Withdraws every request, as a new run or a new start of the station begins.
    void Clear()
    {
        for (auto& p : posted_)
            p = false;
    }

private:
    std::atomic<bool>& Slot(OperatorRequest r) { return posted_[std::size_t(r)]; }
    std::array<std::atomic<bool>, 5> posted_{};
};

// The station's one mailbox.
RequestMailbox& Requests();

// The stop request, the one used everywhere.
inline void PostStop()
{
    Requests().Post(OperatorRequest::Stop);
}
inline bool StopPending()
{
    return Requests().Pending(OperatorRequest::Stop);
}
inline bool TakeStop()
{
    return Requests().Take(OperatorRequest::Stop);
}
inline void WithdrawStop()
{
    Requests().Withdraw(OperatorRequest::Stop);
}

}  // namespace mivora
