#pragma once
// What the loading threads and the load dialog's timer share while a program loads: the
// four progress values (0..100) and the operator's request to stop. The threads write,
// the timer reads whenever it ticks; a value seen one tick late is harmless.
#include <atomic>
#include <cmath>

namespace mivora {

struct TLoadProgress {
    std::atomic<float> LoadPrgAnalyze{0};  // counting pass of the parser
    std::atomic<float> LoadPrgFile{0};     // filling pass of the parser
    std::atomic<float> LoadPrgMinMax{0};   // analysis
    std::atomic<float> LoadPrgView{0};     // display preparation
    std::atomic<bool> LoadCancel{false};   // Cancel: stop at the next record

    bool Cancelled() const { return LoadCancel.load(std::memory_order_relaxed); }
};

// A progress value: done / step (the count of one percent), rounded to the nearest integer.
inline void SetProgress(std::atomic<float>& value, double done, double step)
{
    value.store(static_cast<float>(std::nearbyint(done / step)), std::memory_order_relaxed);
}

}  // namespace mivora
