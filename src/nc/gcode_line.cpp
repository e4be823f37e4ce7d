#include "nc/gcode_line.h"

#include <charconv>
#include <limits>

#include "core/conversions.h"
#include "core/format.h"
#include "nc/coord_text.h"

namespace mivora {

Snapshot<RListout> GcodeListout;

uint32_t CommentTable::Add(std::string_view text)
{
    if (text.empty())
        return 0;
    // A program that would overflow 32-bit offsets keeps its records and loses further comments.
    if (text_.size() + text.size() > std::numeric_limits<uint32_t>::max() ||
        starts_.size() >= std::numeric_limits<uint32_t>::max())
        return 0;
    text_.append(text);
    starts_.push_back(static_cast<uint32_t>(text_.size()));
    return static_cast<uint32_t>(starts_.size() - 2);
}

std::string_view CommentTable::Text(uint32_t handle) const
{
    if (handle == 0 || handle + 1 >= starts_.size())
        return {};
    return std::string_view(text_).substr(starts_[handle], starts_[handle + 1] - starts_[handle]);
}

namespace {

// A coordinate of the listing: three decimals without padding, never "-0.000".
void AppendValue(std::string& text, std::string_view name, double value)
{
    if (!IsGiven(value))
        return;
    text += name;
    char digits[kCoord3Room];
    const size_t length = WriteCoord3(digits, value);
    if (length == 0) {
        const std::string number = FormatCoord3(value);
        text.append(number, number.find_first_not_of(' '));
        return;
    }
    const std::string_view number(digits, length);
    text.append(number.substr(number.find_first_not_of(' ')));
}

void AppendInt(std::string& text, int64_t value)
{
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void AppendPoint(std::string& text, const Osy& p, const char* x, const char* y, const char* z)
{
    AppendValue(text, x, p.x);
    AppendValue(text, y, p.y);
    AppendValue(text, z, p.z);
}

void AppendGCode(std::string& text, const RGcodeLine& r)
{
    switch (r.Code) {
        case 0:
            text += "G0";
            AppendPoint(text, r.XYZ, " X", " Y", " Z");
            break;
        case 1:
            text += "G1";
            AppendPoint(text, r.XYZ, " X", " Y", " Z");
            AppendValue(text, " F", r.F);
            break;
        case 2:
        case 3:
            text += r.Code == 2 ? "G2" : "G3";
            AppendPoint(text, r.XYZ, " X", " Y", " Z");
            AppendPoint(text, r.IJK, " I", " J", " K");
            AppendValue(text, " F", r.F);
            break;
        case 4:
            text += "G4";
            AppendValue(text, " X", r.XYZ.x);
            break;
        case 17:
        case 18:
        case 19:
        case 90:
        case 91:
            text += 'G';
            AppendInt(text, r.Code);
            break;
        default:
            break;
    }
}

void AppendMCode(std::string& text, int32_t code)
{
    switch (code) {
        case 0:
        case 1:
        case 3:
        case 4:
        case 5:
        case 6:
        case 30:
            text += 'M';
            AppendInt(text, code);
            break;
        default:
            text += "M";
            break;
    }
}

}  // namespace

void AppendGcodeLineText(std::string& text, const RGcodeLine& r, std::string_view comment, int64_t number)
{
    if (number >= 0) {
        text += 'N';
        AppendInt(text, number);
        text += ' ';
    }
    switch (r.CType) {
        case kCtG:
            AppendGCode(text, r);
            break;
        case kCtM:
            AppendMCode(text, r.Code);
            break;
        case kCtTool:
            text += 'T';
            AppendInt(text, r.Code);
            break;
        case kCtSpindle:
            text += 'S';
            AppendInt(text, TruncToInt(r.XYZ.x));
            break;
        case kCtNone:
            AppendValue(text, "F", r.F);
            break;
        default:
            break;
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
    if (index < 0 || static_cast<uint64_t>(index) >= data.size())
        return {};
    const RGcodeLine& r = data[static_cast<size_t>(index)];
    return {r, std::string(data.Comment(r))};
}

}  // namespace mivora
