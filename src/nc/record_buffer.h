#pragma once
// The records of a load's counting pass, kept so that the filling pass need not scan and
// interpret the text a second time: both passes produce the same records, so the filling
// pass only hands these to the program's data, which then holds exactly that many.
//
// The records grow in one mapped block (see RecordStore): nothing stored is ever copied,
// and the hand-over passes the block itself, so the records are held once at any time.
#include <atomic>
#include <cstddef>
#include <string_view>

#include "nc/gcode_line.h"
#include "nc/record_store.h"

namespace mivora {

class RecordBuffer {
public:
    void Append(const RGcodeLine& r, std::string_view comment)
    {
        RGcodeLine stored = r;
        stored.Comment = comment.empty() ? 0 : comments_.Add(comment);
        records_.PushBack(stored);
    }
    size_t size() const { return records_.size(); }

    // Hands every record and comment to data; the buffer is empty afterwards. progress
    // goes to 100. False (data unchanged) when cancel is set.
    bool MoveInto(TGcodeData& data, std::atomic<float>& progress, const std::atomic<bool>& cancel);

private:
    RecordStore<RGcodeLine> records_;
    CommentTable comments_;
};

}  // namespace mivora
