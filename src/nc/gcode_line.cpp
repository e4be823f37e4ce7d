/*
 * Formats parsed records as listing text and keeps the comment texts of a program. The WriteRecord
 * templates decide what a record looks like and run against either of two outputs with the same
 * methods: BufferOut, which fills a fixed buffer, and StringOut, which appends to a string.
 * AppendGcodeLineText tries the buffer first and formats the whole record again through the string
 * when a value was too large for it. Comments are joined on last, from text that the caller looked
 * up by handle.
 */
#include "nc/gcode_line.h"

#include <cstring>
#include <limits>

#include "core/conversions.h"
#include "core/format.h"
#include "nc/coord_text.h"

namespace mivora {

Snapshot<RListout> GcodeListout;

// The last entry of starts_ is the end of text_, and so the start of the next text. Adding "abc"
// to a new table turns {0, 0} into {0, 0, 3} and returns 3 - 2 = 1, whose text is [0, 3). Equal
// texts are not merged; each gets its own handle.
uint32_t CommentTable::Add(std::string_view text)
{
    if (text.empty())
        return 0;
    // A program that would overflow 32-bit offsets keeps its records and loses further comments.
    if (text_.size() + text.size() > std::numeric_limits<uint32_t>::max() ||
        starts_.size() >= std::numeric_limits<uint32_t>::max())
        return 0;
    // The text goes in before its offset is taken, because the entry pushed is the end of this
    // text.
    text_.append(text);
    starts_.push_back(static_cast<uint32_t>(text_.size()));
    return static_cast<uint32_t>(starts_.size() - 2);
}

std::string_view CommentTable::Text(uint32_t handle) const
{
    if (handle == 0 || handle + 1 >= starts_.size())
        return {};
    // The view points into text_, so a later Add, which may move that storage, can leave it
    // dangling.
    return std::string_view(text_).substr(starts_[handle], starts_[handle + 1] - starts_[handle]);
}

namespace {

// The listing text written into a buffer with room for any record (kRecordTextRoom): the
// dump of a large program has millions of these lines. Values beyond WriteCoord3's range
// make it give up (Failed), and the line is written by StringOut instead.
class BufferOut {
public:
    explicit BufferOut(char* out) : p_(out) {}

    // No write here checks the space left; kRecordTextRoom must grow with any longer record form.
    void Char(char c) { *p_++ = c; }
    template <size_t N>
    void Text(const char (&text)[N])
    {
        // N counts the literal's closing zero, which is left out.
        std::memcpy(p_, text, N - 1);
        p_ += N - 1;
    }
    void Int(int64_t value) { p_ = WriteInt(p_, value); }
    // A coordinate of the listing: three decimals without padding, never "-0.000".
    template <size_t N>
    void Value(const char (&name)[N], double value)
    {
        if (!IsGiven(value))
            return;
        char digits[kCoord3Room];
        const size_t length = WriteCoord3(digits, value);
        if (length == 0) {
            // Only noted here: the rest of the record is still written, and the caller then
            // discards the whole line.
            failed_ = true;
            return;
        }
        Text(name);
        // Only a result of exactly 8 characters can carry leading blanks. With 10.000 behind two
        // blanks, spaces is 2 and six characters are copied.
        const size_t spaces = length == 8 ? std::strspn(digits, " ") : 0;
        std::memcpy(p_, digits + spaces, length - spaces);
        p_ += length - spaces;
    }
    bool Failed() const { return failed_; }
    char* End() const { return p_; }

private:
    char* p_;
    bool failed_ = false;
};

// The same text appended to a string, for values of any size.
class StringOut {
public:
    explicit StringOut(std::string& text) : text_(text) {}

    void Char(char c) { text_ += c; }
    void Text(std::string_view text) { text_ += text; }
    void Int(int64_t value)
    {
        // An int64_t needs at most 20 characters, its sign included.
        char digits[24];
        text_.append(digits, WriteInt(digits, value));
    }
    void Value(std::string_view name, double value)
    {
        if (!IsGiven(value))
            return;
        text_ += name;
        const std::string number = FormatCoord3(value);
        text_.append(number, number.find_first_not_of(' '));
    }

private:
    std::string& text_;
};

// Longest text BufferOut writes: number, code and seven values of 2^31 at most.
constexpr size_t kRecordTextRoom = 24 + 16 + 7 * (3 + kCoord3Room);

// The float components widen to double exactly, so Value still recognises kNotGiven and leaves
// that word out.
template <typename Out>
void WritePoint(Out& out, const Osy& p, bool ijk)
{
    if (ijk) {
        out.Value(" I", p.x);
        out.Value(" J", p.y);
        out.Value(" K", p.z);
    } else {
        out.Value(" X", p.x);
        out.Value(" Y", p.y);
        out.Value(" Z", p.z);
    }
}

template <typename Out>
void WriteGCode(Out& out, const RGcodeLine& r)
{
    switch (r.Code) {
        case 0:
            out.Text("G0");
            WritePoint(out, r.XYZ, false);
            break;
        case 1:
            out.Text("G1");
            WritePoint(out, r.XYZ, false);
            out.Value(" F", r.F);
            break;
        case 2:
        case 3:
            // Both literals must have the same length: only then does the conditional stay an
            // array, from which BufferOut::Text takes its size.
            out.Text(r.Code == 2 ? "G2" : "G3");
            WritePoint(out, r.XYZ, false);
            WritePoint(out, r.IJK, true);
            out.Value(" F", r.F);
            break;
        case 4:
            out.Text("G4");
            out.Value(" X", r.XYZ.x);
            break;
        case 17:
        case 18:
        case 19:
        case 90:
        case 91:
            out.Char('G');
            out.Int(r.Code);
            break;
        // Other G codes add no text, so just the line number, if there is one, remains.
        default:
            break;
    }
}

template <typename Out>
void WriteMCode(Out& out, int32_t code)
{
    out.Char('M');
    switch (code) {
        case 0:
        case 1:
        case 3:
        case 4:
        case 5:
        case 6:
        case 30:
            out.Int(code);
            break;
        // A code outside the list is shown as "M" without a number.
        default:
            break;
    }
}

// The text without its comment.
template <typename Out>
void WriteRecord(Out& out, const RGcodeLine& r, int64_t number)
{
    if (number >= 0) {
        out.Char('N');
        out.Int(number);
        out.Char(' ');
    }
    switch (r.CType) {
        case kCtG:
            WriteGCode(out, r);
            break;
        case kCtM:
            WriteMCode(out, r.Code);
            break;
        case kCtTool:
            out.Char('T');
            out.Int(r.Code);
            break;
        case kCtSpindle:
            out.Char('S');
            out.Int(TruncToInt(r.XYZ.x));
            break;
        case kCtNone:
            // No blank before the F, as no code precedes it. A record holding only a comment has
            // no feed and writes nothing here.
            out.Value("F", r.F);
            break;
        default:
            break;
    }
}

}  // namespace

void AppendGcodeLineText(std::string& text, const RGcodeLine& r, std::string_view comment, int64_t number)
{
    char line[kRecordTextRoom];
    BufferOut fast(line);
    WriteRecord(fast, r, number);
    // Tested before text is touched, so a half-written line never reaches it.
    if (!fast.Failed()) {
        text.append(line, fast.End());
    } else {
        StringOut out(text);
        WriteRecord(out, r, number);
    }
    if (!comment.empty()) {
        text += " ;";
        text += comment;
    }
}

std::string GcodeLineToText(const RGcodeLine& r, std::string_view comment, int number)
{
    std::string text;
    AppendGcodeLineText(text, r, comment, number);
    return text;
}

std::string GcodeLineToText(const TGcodeData& data, size_t index, int number)
{
    return GcodeLineToText(data[index], data.Comment(data[index]), number);
}

RListoutLine ListoutLine(const TGcodeData& data, int64_t index)
{
    // The index is signed so that a place before the first record can be asked for: -1 and size()
    // both give the empty record.
    if (index < 0 || static_cast<uint64_t>(index) >= data.size())
        return {};
    const RGcodeLine& r = data[static_cast<size_t>(index)];
    return {r, std::string(data.Comment(r))};
}

}  // namespace mivora
