#pragma once
// Work of a load split into pieces that run side by side on a few threads, and dumps whose
// pieces are formatted side by side but written in order.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "nc/dump_file.h"

namespace mivora {

// Threads for a load's parallel work: threads when above 0, otherwise one per core this
// process may run on (fewer than the machine has when it is bound to some).
inline int32_t LoadThreads(int32_t threads)
{
    if (threads > 0)
        return threads;
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return std::max(1, CPU_COUNT(&cores));
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// Runs task(0) .. task(count - 1) on up to threads threads, the calling one among them.
// A task's allocation failure is rethrown here, once all have ended.
template <typename Task>
void RunParallel(int32_t threads, size_t count, const Task& task)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> outOfMemory{false};
    const auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                task(i);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (size_t t = 1; t < std::min(static_cast<size_t>(threads), count); ++t)
            helpers.emplace_back(worker);
        worker();
    }
    if (outOfMemory)
        throw std::bad_alloc();
}

// Runs make(k, slot) for the pieces k = 0 .. count - 1 on threads threads, while the
// calling thread runs use(k, slot) on them in order. Pieces go through window slots, each
// reused with its capacity, so the memory held stays small however many pieces there are.
// Once use returns false, the pieces not yet made get make(k, nullptr) (and use no more),
// so work beside the slot still gets done. A piece whose make runs out of memory is not
// used, nor is any after it (a dump would have a hole); the allocation failure of make or
// use is rethrown here, once all have ended. A single piece is made and used on the calling
// thread.
template <typename Slot, typename Make, typename Use>
void MakeInOrder(size_t count, int32_t threads, size_t window, const Make& make, const Use& use)
{
    if (count == 1) {
        Slot slot;
        bool outOfMemory = false;
        try {
            make(0, &slot);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        if (!outOfMemory)
            use(0, slot);
        if (outOfMemory)
            throw std::bad_alloc();
        return;
    }
    window = std::max<size_t>(window, 1);
    std::mutex mutex;
    std::condition_variable changed;
    // Piece k goes through slots[k % window]. Each slot on cache lines of its own: threads
    // appending to neighbouring slots would otherwise fight over the line at every append.
    struct alignas(64) Padded {
        Slot slot;
    };
    std::vector<Padded> slots(window);
    enum : char { kWaiting, kMade, kFailed };
    std::vector<char> made(count, kWaiting);
    size_t used = 0;  // the pieces used so far
    bool stopped = false;
    std::atomic<bool> outOfMemory{false};
    const auto piece = [&](size_t k) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stopped || k < used + window; });
            if (stopped) {
                lock.unlock();
                make(k, static_cast<Slot*>(nullptr));
                return;
            }
        }
        // The slot is this piece's alone until it has been used.
        bool failed = false;
        try {
            make(k, &slots[k % window].slot);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            failed = true;
        }
        {
            const std::lock_guard lock(mutex);
            made[k] = failed ? kFailed : kMade;
        }
        changed.notify_all();
    };
    const auto stop = [&] {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
        }
        changed.notify_all();
    };
    std::jthread workers([&] {
        try {
            RunParallel(threads, count, piece);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    });
    try {
        for (size_t k = 0; k < count; ++k) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return made[k] != kWaiting; });
            }
            if (made[k] == kFailed || !use(k, slots[k % window].slot))
                break;
            {
                const std::lock_guard lock(mutex);
                used = k + 1;
            }
            changed.notify_all();
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
    workers.join();
    if (outOfMemory)
        throw std::bad_alloc();
}

// Runs task(k, text) for the pieces k = 0 .. count - 1 on threads threads, each piece
// formatting its part of the dump into text, and writes the parts to dump in order. Without
// the dump (off, or stopped on the way) text is nullptr: the tasks' other work still gets
// done.
template <typename Task>
void WriteInPieces(DumpFile& dump, size_t count, int32_t threads, const Task& task)
{
    if (!dump.On()) {
        RunParallel(threads, count, [&](size_t k) { task(k, nullptr); });
        return;
    }
    // The calling thread writes: one writer takes the least CPU time of the page cache.
    // Two slots per thread: the formatting keeps ahead of the writer when a piece takes
    // longer.
    const size_t window = static_cast<size_t>(std::max(threads, 1)) * 2;
    MakeInOrder<DumpText>(count, threads, window, task, [&](size_t, DumpText& text) {
        dump << text.Text();
        text.Text().clear();
        return dump.On();
    });
}

}  // namespace mivora
