#include "nc/record_buffer.h"

#include <algorithm>

#include "nc/load_progress.h"

namespace mivora {

void RecordBuffer::Append(const RGcodeLine& r, std::string_view comment)
{
    const size_t slot = size_ % kChunk;
    if (slot == 0)
        chunks_.push_back(std::make_unique_for_overwrite<RGcodeLine[]>(kChunk));
    RGcodeLine& stored = chunks_.back()[slot];
    stored = r;
    stored.Comment = comments_.Add(comment);
    ++size_;
}

bool RecordBuffer::MoveInto(TGcodeData& data, std::atomic<float>& progress, const std::atomic<bool>& cancel)
{
    const double step = std::max(static_cast<double>(size_) / 100.0, 0.01);
    size_t moved = 0;
    for (std::unique_ptr<RGcodeLine[]>& chunk : chunks_) {
        if (cancel.load(std::memory_order_relaxed))
            return false;
        const size_t n = std::min(kChunk, size_ - moved);
        data.AppendStored({chunk.get(), n});
        chunk.reset();
        moved += n;
        SetProgress(progress, static_cast<double>(moved), step);
    }
    data.AdoptComments(std::move(comments_));
    *this = RecordBuffer();
    return true;
}

}  // namespace mivora
