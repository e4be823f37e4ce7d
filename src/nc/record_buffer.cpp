/*
 * Collects records from one writing pass and, when shared, passes them on in pieces of 4096. The
 * writer appends without the lock and takes it only to grow the block or publish; readers wait for
 * a piece by its index.
 */
#include "nc/record_buffer.h"

#include <algorithm>

namespace mivora {

void RecordBuffer::Grow()
{
    const std::lock_guard lock(mutex_);
    // Requests 4096 records at first, then double the capacity. Growing may move the block, so it
    // must not overlap a reader's copy.
    records_.Reserve(std::max<size_t>(2 * records_.capacity(), kPiece));
}

void RecordBuffer::Publish()
{
    {
        const std::lock_guard lock(mutex_);
        pieces_.push_back(std::move(piece_));
    }
    piece_ = {};
    published_.notify_all();
}

void RecordBuffer::Close()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    published_.notify_all();
}

bool RecordBuffer::ReadPiece(size_t k, std::vector<RGcodeLine>& records, const PieceComments*& comments)
{
    std::unique_lock lock(mutex_);
    published_.wait(lock, [&] { return closed_ || k < pieces_.size(); });
    // Closing wins: even a piece already finished is refused.
    if (closed_)
        return false;
    // Only the pass writes, and only beyond the pieces finished.
    const RGcodeLine* first = records_.begin() + k * kPiece;
    records.assign(first, first + kPiece);
    // A deque's push_back leaves its elements in place, so this pointer outlives the lock.
    comments = &pieces_[k];
    return true;
}

bool RecordBuffer::MoveInto(TGcodeData& data, std::atomic<float>& progress, const std::atomic<bool>& cancel)
{
    if (cancel.load(std::memory_order_relaxed))
        return false;
    records_.ShrinkToFit();
    data.Adopt(std::move(records_), std::move(comments_));
    records_ = RecordStore<RGcodeLine>();
    comments_ = CommentTable();
    std::deque<PieceComments>().swap(pieces_);
    progress.store(100, std::memory_order_relaxed);
    return true;
}

}  // namespace mivora
