#include "nc/record_buffer.h"

namespace mivora {

bool RecordBuffer::MoveInto(TGcodeData& data, std::atomic<float>& progress, const std::atomic<bool>& cancel)
{
    if (cancel.load(std::memory_order_relaxed))
        return false;
    records_.ShrinkToFit();
    data.Adopt(std::move(records_), std::move(comments_));
    records_ = RecordStore<RGcodeLine>();
    comments_ = CommentTable();
    progress.store(100, std::memory_order_relaxed);
    return true;
}

}  // namespace mivora
