#include "nc/record_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

#include "nc/load_progress.h"

namespace mivora {
namespace {

constexpr size_t kChunkBytes(size_t records)
{
    return records * sizeof(RGcodeLine);
}

}  // namespace

RecordBuffer::~RecordBuffer()
{
    Release();
}

void RecordBuffer::Release()
{
    for (RGcodeLine*& chunk : chunks_) {
        if (chunk)
            munmap(chunk, kChunkBytes(kChunk));
        chunk = nullptr;
    }
}

void RecordBuffer::Append(const RGcodeLine& r, std::string_view comment)
{
    const size_t slot = size_ % kChunk;
    if (slot == 0) {
        chunks_.reserve(chunks_.size() + 1);
        // Populated at once: one call instead of a page fault for every 4 kB the pass fills.
        void* chunk = mmap(nullptr, kChunkBytes(kChunk), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (chunk == MAP_FAILED)
            throw std::bad_alloc();
        chunks_.push_back(static_cast<RGcodeLine*>(chunk));
    }
    RGcodeLine* stored = new (chunks_.back() + slot) RGcodeLine(r);
    stored->Comment = comments_.Add(comment);
    ++size_;
}

bool RecordBuffer::MoveInto(TGcodeData& data, std::atomic<float>& progress, const std::atomic<bool>& cancel)
{
    const double step = std::max(static_cast<double>(size_) / 100.0, 0.01);
    size_t moved = 0;
    for (RGcodeLine*& chunk : chunks_) {
        if (cancel.load(std::memory_order_relaxed))
            return false;
        const size_t n = std::min(kChunk, size_ - moved);
        data.AppendStored({chunk, n});
        munmap(chunk, kChunkBytes(kChunk));
        chunk = nullptr;
        moved += n;
        SetProgress(progress, static_cast<double>(moved), step);
    }
    data.AdoptComments(std::move(comments_));
    chunks_.clear();
    size_ = 0;
    comments_ = CommentTable();
    return true;
}

}  // namespace mivora
