/*
 * Builds the text of the parameter file from the live state. MachineParamText walks the layout
 * table and asks ValueText for each value; the key's rule picks composed text for input and layer
 * lines, and for the others the field's own type picks the FieldValueText overload.
 */
#include "config/param_writer.h"

#include "config/param_layout.h"
#include "config/real_format.h"
#include "core/conversions.h"
#include "core/machine_state.h"

namespace mivora {
namespace {

constexpr const char* kLineEnd = "\r\n";

std::string Bit(uint16_t word, int n)
{
    return (word >> n) & 1 ? "1" : "0";
}

std::string ValueText(const ParamKey& key)
{
    switch (key.rule) {
        case ReadRule::Intr:
            // With index 3 and only bit 3 set in IntrEnable, the line's value is "1,0," and then
            // the name.
            return Bit(IntrEnable, key.index) + "," + Bit(IntrPolarita, key.index) + "," + IntrName[key.index];
        case ReadRule::Layer: {
            const TLayer& layer = RGlob.TabLayer[key.index];
            return layer.Name + "," + (layer.Show ? "1" : "0") + "," + ColorText(layer.Color);
        }
        default:
            return std::visit(FieldValueText{}, key.field);
    }
}

}  // namespace

std::string ColorText(TColor color)
{
    return std::to_string(static_cast<int32_t>(color));
}

std::string FieldValueText::operator()(std::monostate) const
{
    return {};
}
std::string FieldValueText::operator()(const bool* v) const
{
    return BoolToText(*v);
}
std::string FieldValueText::operator()(const char* v) const
{
    // A char is written as the character itself, a uint8_t as its number: 65 gives "A" here but
    // "65" below.
    return std::string(1, *v);
}
std::string FieldValueText::operator()(const uint8_t* v) const
{
    return std::to_string(*v);
}
std::string FieldValueText::operator()(const int32_t* v) const
{
    return std::to_string(*v);
}
std::string FieldValueText::operator()(const uint32_t* v) const
{
    return ColorText(*v);
}
std::string FieldValueText::operator()(const float* v) const
{
    return FormatReal(*v);
}
std::string FieldValueText::operator()(const double* v) const
{
    return FormatReal(*v);
}
std::string FieldValueText::operator()(const std::string* v) const
{
    return *v;
}

std::string MachineParamText()
{
    std::string text;
    const auto& sections = ParamFileLayout();
    for (size_t s = 0; s < sections.size(); ++s) {
        // The empty line goes in front of each section but the first, so none trails the last one.
        if (s > 0)
            text += kLineEnd;
        text += "[" + sections[s].name + "]" + kLineEnd;
        // The blanks don't affect reading back, as SplitKeyValue trims the key.
        for (const ParamKey& key : sections[s].keys)
            text += std::string(static_cast<size_t>(key.blanks), ' ') + key.key + "=" + ValueText(key) + kLineEnd;
    }
    return text;
}

}  // namespace mivora
