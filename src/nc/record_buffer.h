#pragma once
// The records of a load's counting pass, kept so that the filling pass need not scan and
// interpret the text a second time: both passes produce the same records, so the filling
// pass only hands these to the program's data, which then holds exactly that many.
//
// The records grow in one mapped block (see RecordStore): nothing stored is ever copied,
// and the hand-over passes the block itself, so the records are held once at any time.
//
// Shared, the buffer hands its finished pieces to readers on other threads while the pass
// goes on (the record dumps are written that way): a reader copies a piece under the lock
// that the block's growth takes, and the comments of each piece are kept apart for it, as
// the comment table may move its text whenever it grows.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "nc/gcode_line.h"
#include "nc/record_store.h"

namespace mivora {

class RecordBuffer {
public:
    static constexpr size_t kPiece = 4096;  // records of a shared piece

    // The comments of a piece's records that have one, in record order.
    struct PieceComments {
        std::string Text;
        std::vector<uint32_t> Ends;  // comment n: [Ends[n - 1] (0 for the first), Ends[n])
    };

    void Append(const RGcodeLine& r, std::string_view comment)
    {
        RGcodeLine stored = r;
        stored.Comment = comment.empty() ? 0 : comments_.Add(comment);
        if (records_.size() == records_.capacity())
            Grow();
        records_.PushBack(stored);
        if (!shared_)
            return;
        if (stored.Comment != 0) {
            piece_.Text += comment;
            piece_.Ends.push_back(static_cast<uint32_t>(piece_.Text.size()));
        }
        if (records_.size() % kPiece == 0)
            Publish();
    }
    size_t size() const { return records_.size(); }

    // From now on the pieces finished go to the readers of ReadPiece (before the pass).
    void Share() { shared_ = true; }
    // No more pieces: readers waiting get false (once the pass has ended or stopped).
    void Close();
    // Waits for piece k, then copies its records to records and points comments at its
    // comments (valid as long as the buffer). False when the buffer was closed first.
    bool ReadPiece(size_t k, std::vector<RGcodeLine>& records, const PieceComments*& comments);

    // Hands every record and comment to data; the buffer is empty afterwards. progress
    // goes to 100. False (data unchanged) when cancel is set. Not while shared pieces are
    // being read.
    bool MoveInto(TGcodeData& data, std::atomic<float>& progress, const std::atomic<bool>& cancel);

private:
    void Grow();
    void Publish();

    RecordStore<RGcodeLine> records_;
    CommentTable comments_;

    bool shared_ = false;
    PieceComments piece_;  // of the piece being filled
    std::mutex mutex_;     // the block's address, and what follows
    std::condition_variable published_;
    std::deque<PieceComments> pieces_;  // of the pieces finished
    bool closed_ = false;
};

}  // namespace mivora
