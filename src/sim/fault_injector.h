#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "sim/unit_options.h"

// Seeded faults: the same seed and the same traffic give the same faults, so a test
// that found a fault can be run again to the same end.

namespace mivora::sim {

struct FaultDraw {
    bool lostRequest = false;
    bool lostReply = false;
    bool corruptReply = false;
    bool busy = false;
    uint32_t where = 0;  // which reply byte to damage
    uint32_t what = 0;   // what it becomes
};

class FaultInjector {
public:
    explicit FaultInjector(const FaultOptions& options) { Configure(options); }
    // New rates and a fresh sequence from the seed.
    void Configure(const FaultOptions& options);
    const FaultOptions& Options() const { return options_; }
    bool Silent() const { return options_.silent; }
    // The faults for one request; always draws the same amount, whatever the rates.
    FaultDraw Draw();
    // Whether an aimed fault takes this reply; each call that says yes counts it down.
    bool TakeNextLoss() { return TakeOne(options_.loseNextReplies); }
    bool TakeNextCorruption() { return TakeOne(options_.corruptNextReplies); }
    // Whether an aimed refusal takes this command (address included); counted down likewise.
    bool TakeNextRefusal(std::string_view command);
    // Replaces one byte of a reply (CR excluded) by another printable character.
    static void Corrupt(std::string& reply, const FaultDraw& draw);

private:
    double Uniform();
    static bool TakeOne(int& count) { return count > 0 && count-- > 0; }

    FaultOptions options_;
    std::mt19937 random_;
};

}  // namespace mivora::sim
