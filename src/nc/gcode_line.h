#pragma once
// The parsed form of an NC program: one compact record per motion, code or comment, and
// the comment texts kept apart in one table so that a million-record program stays small.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine_types.h"
#include "core/snapshot.h"
#include "nc/record_store.h"

namespace mivora {

// Every numeric field of a record holds this when the program did not give it. Readers
// compare a float component widened to double against it.
inline constexpr double kNotGiven = -9999.0;

inline bool IsGiven(float value)
{
    return static_cast<double>(value) != kNotGiven;
}
inline bool IsGiven(double value)
{
    return value != kNotGiven;
}

// Kinds of records (CType).
inline constexpr int32_t kCtNone = -1;    // a feed word or a comment on its own
inline constexpr int32_t kCtG = 0;        // G codes: 0..4 motion and dwell, 17..19 plane, 90/91
inline constexpr int32_t kCtM = 1;        // M code n
inline constexpr int32_t kCtTool = 2;     // tool change to tool n (1..64)
inline constexpr int32_t kCtSpindle = 3;  // spindle speed in XYZ.x

// One parsed record (48 bytes). Comment is a handle into the comment table of the program
// that holds the record; 0 means no comment.
struct RGcodeLine {
    int32_t CType = kCtNone;
    int32_t Code = -1;
    Osy XYZ{float(kNotGiven), float(kNotGiven), float(kNotGiven)};
    double F = kNotGiven;
    Osy IJK{float(kNotGiven), float(kNotGiven), float(kNotGiven)};
    uint32_t Comment = 0;

    bool Is(int32_t ctype, int32_t code) const { return CType == ctype && Code == code; }
    friend bool operator==(const RGcodeLine&, const RGcodeLine&) = default;
};

// point with the components that given holds (a record's XYZ or IJK) put in.
inline Osy WithGiven(Osy point, const Osy& given)
{
    if (IsGiven(given.x))
        point.x = given.x;
    if (IsGiven(given.y))
        point.y = given.y;
    if (IsGiven(given.z))
        point.z = given.z;
    return point;
}

inline bool AllGiven(const Osy& p)
{
    return IsGiven(p.x) && IsGiven(p.y) && IsGiven(p.z);
}

// The empty record: kind -1, code -1, nothing given, no comment.
inline RGcodeLine ClearRecord()
{
    return RGcodeLine{};
}
inline bool IsEmptyRecord(const RGcodeLine& r)
{
    return r == RGcodeLine{};
}

// Comment texts of one program, stored back to back; handle 0 is the empty text.
class CommentTable {
public:
    CommentTable() : starts_{0, 0} {}
    uint32_t Add(std::string_view text);
    std::string_view Text(uint32_t handle) const;
    size_t Bytes() const { return text_.capacity() + starts_.capacity() * sizeof(uint32_t); }

private:
    std::string text_;
    std::vector<uint32_t> starts_;  // text of handle h: [starts_[h], starts_[h + 1])
};

// The loaded program (GcodeData): its records in program order and their comments.
class TGcodeData {
public:
    // Room for exactly count records (AllocateGcodeData); the data is empty until filled.
    void Allocate(size_t count)
    {
        lines_ = {};
        lines_.Reserve(count);
        allocated_ = count;
    }
    // Stores the next record with its comment; records beyond the allocation are dropped
    // (both parser passes produce the same records, so none ever is).
    void Append(RGcodeLine r, std::string_view comment)
    {
        if (lines_.size() == allocated_)
            return;
        r.Comment = comments_.Add(comment);
        lines_.PushBack(r);
    }
    // Takes records whose comment handles point into comments, in place of its own.
    void Adopt(RecordStore<RGcodeLine> records, CommentTable comments)
    {
        lines_ = std::move(records);
        allocated_ = lines_.size();
        comments_ = std::move(comments);
    }
    size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.size() == 0; }
    const RGcodeLine& operator[](size_t i) const { return lines_[i]; }
    const RGcodeLine* begin() const { return lines_.begin(); }
    const RGcodeLine* end() const { return lines_.end(); }

    std::string_view Comment(const RGcodeLine& r) const { return comments_.Text(r.Comment); }
    uint32_t AddComment(std::string_view text) { return comments_.Add(text); }
    size_t MemoryBytes() const { return lines_.capacity() * sizeof(RGcodeLine) + comments_.Bytes(); }

private:
    RecordStore<RGcodeLine> lines_;
    size_t allocated_ = 0;
    CommentTable comments_;
};

// The text of a record as the NC listing (number -1) and DumpNC.txt (number = index + 1)
// show it: "N12 G1 X10.000 Y5.000 ;comment".
std::string GcodeLineToText(const RGcodeLine& record, std::string_view comment, int number);
// The same text appended to text (no number when number is below 0).
void AppendGcodeLineText(std::string& text, const RGcodeLine& record, std::string_view comment, int64_t number);
std::string GcodeLineToText(const TGcodeData& data, size_t index, int number);

// One line of the NC listing: a record together with its comment text, so the listing
// can be drawn without the program that held it.
struct RListoutLine {
    RGcodeLine Line;
    std::string Comment;
};

// The three consecutive records of the NC listing of the main window.
using RListout = std::array<RListoutLine, 3>;

// The record at index with its comment; the empty record when index is outside the data.
RListoutLine ListoutLine(const TGcodeData& data, int64_t index);

// The listing exchange: the cycle thread stores the three records it shows, the window's
// listing timer loads them.
extern Snapshot<RListout> GcodeListout;

}  // namespace mivora
