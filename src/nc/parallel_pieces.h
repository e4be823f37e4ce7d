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
#include <optional>
#include <semaphore>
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

// More threads copying into one file's mapping fight over its page cache rather than go
// faster; on fewer cores, where the formatting has none to spare, a write per piece costs
// the least.
constexpr int32_t kDumpCopiers = 4;

// The pieces of WriteInPieces copied into the dump side by side. A piece is formatted into
// a window slot; once the pieces before it are formatted it takes its place at the dump's
// end, and a thread free for it copies it there. Threads copy before they format further,
// which frees the slots: no thread waits for another's piece while there is work to do. A
// piece whose formatting ran out of memory stops the dump there; the allocation failure is
// rethrown once all have ended.
template <typename Task>
void CopyInPieces(DumpFile& dump, size_t count, int32_t threads, const Task& task)
{
    struct alignas(64) Padded {  // see MakeInOrder
        DumpText slot;
    };
    const size_t window = static_cast<size_t>(threads) * 2;
    std::vector<Padded> slots(window);
    std::vector<std::optional<DumpPlace>> places(count);
    std::vector<char> formatted(count, false);  // made (or let go) and ready to be placed
    std::vector<char> copied(count, false);     // out of its slot
    std::vector<size_t> toCopy;                 // placed pieces, copied from copyFrom on
    toCopy.reserve(count);
    size_t copyFrom = 0;
    size_t next = 0;      // the next piece to format
    size_t placed = 0;    // the pieces that have had their turn to be placed
    int32_t copying = 0;  // threads copying
    bool writing = true;
    bool outOfMemory = false;
    std::mutex mutex;
    std::condition_variable changed;
    const auto slot = [&](size_t k) -> DumpText& { return slots[k % window].slot; };
    // The pieces formatted in order from the last placed on (lock held).
    const auto placeReady = [&] {
        for (; placed < count && formatted[placed]; ++placed) {
            const size_t k = placed;
            if (writing) {
                try {
                    places[k] = dump.Place(slot(k).Text().size());
                } catch (const std::bad_alloc&) {
                    outOfMemory = true;  // the stop's log line: the dump ends there all the same
                }
                writing = places[k].has_value();
            }
            if (places[k])
                toCopy.push_back(k);
            else
                copied[k] = true;
        }
    };
    const auto worker = [&](size_t) {
        std::unique_lock lock(mutex);
        for (;;) {
            if (copyFrom < toCopy.size() && copying < kDumpCopiers) {
                const size_t k = toCopy[copyFrom++];
                ++copying;
                lock.unlock();
                dump.CopyTo(*places[k], slot(k).Text());
                lock.lock();
                --copying;
                copied[k] = true;
                changed.notify_all();
            } else if (next < count && (!writing || next < window || copied[next - window])) {
                const size_t k = next++;
                const bool write = writing;
                DumpText& text = slot(k);
                lock.unlock();
                bool failed = false;
                try {
                    if (write)
                        text.Text().clear();
                    task(k, write ? &text : nullptr);
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
                lock.lock();
                if (failed) {
                    outOfMemory = true;
                    writing = false;
                }
                formatted[k] = true;
                placeReady();
                changed.notify_all();
            } else if (next == count && placed == count && copyFrom == toCopy.size()) {
                return;
            } else {
                changed.wait(lock);
            }
        }
    };
    RunParallel(threads, static_cast<size_t>(threads), worker);
    if (outOfMemory)
        throw std::bad_alloc();
}

// How the pieces of WriteInPieces reach the file: copied side by side, the fastest on many
// cores, or written by one thread, which takes the least CPU time and leaves the process's
// memory map alone (for a dump written while the operator works).
enum class DumpWriting { Fastest, Quietest };

// Runs task(k, text) for the pieces k = 0 .. count - 1 on threads threads, each piece
// formatting its part of the dump into text, and writes the parts to dump in order. Without
// the dump (off, or stopped on the way) text is nullptr: the tasks' other work still gets
// done.
template <typename Task>
void WriteInPieces(DumpFile& dump, size_t count, int32_t threads, const Task& task,
                   DumpWriting writing = DumpWriting::Fastest)
{
    if (!dump.On()) {
        RunParallel(threads, count, [&](size_t k) { task(k, nullptr); });
        return;
    }
    if (writing == DumpWriting::Fastest && threads >= kDumpCopiers && count > 1 && dump.CopiesSideBySide()) {
        CopyInPieces(dump, count, threads, task);
        return;
    }
    // Otherwise the calling thread writes. Two slots per thread: the formatting keeps ahead
    // of the writer when a piece takes longer.
    const size_t window = static_cast<size_t>(std::max(threads, 1)) * 2;
    MakeInOrder<DumpText>(count, threads, window, task, [&](size_t, DumpText& text) {
        dump << text.Text();
        text.Text().clear();
        return dump.On();
    });
}

}  // namespace mivora
