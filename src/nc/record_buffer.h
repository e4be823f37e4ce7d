#pragma once
// The records of a load's counting pass, kept so that the filling pass need not scan and
// interpret the text a second time: both passes produce the same records, so the filling
// pass only moves these into the program's data, sized exactly by the count.
//
// Records go into fixed-size chunks (no count is known beforehand, and nothing stored is
// ever moved). The chunks are mapped from the system directly, not taken from the heap,
// so each one really goes back as soon as it has been handed over and the records are
// held about once at any time.
#include <atomic>
#include <cstddef>
#include <string_view>
#include <vector>

#include "nc/gcode_line.h"

namespace mivora {

class RecordBuffer {
public:
    RecordBuffer() = default;
    ~RecordBuffer();
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;

    void Append(const RGcodeLine& r, std::string_view comment);
    size_t size() const { return size_; }

    // Moves every record and comment into data, which has been allocated for size()
    // records; the buffer is empty afterwards. progress runs 0..100 along the way. False
    // (data incomplete) when cancel is set.
    bool MoveInto(TGcodeData& data, std::atomic<float>& progress, const std::atomic<bool>& cancel);

private:
    static constexpr size_t kChunk = 65536;  // records per chunk (3 MB)

    void Release();

    std::vector<RGcodeLine*> chunks_;
    size_t size_ = 0;
    CommentTable comments_;
};

}  // namespace mivora
