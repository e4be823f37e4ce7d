#include "config/param_writer.h"

#include "config/param_layout.h"
#include "config/real_format.h"
#include "core/conversions.h"
#include "core/machine_state.h"

namespace mivora {
namespace {

constexpr const char* kLineEnd = "\r\n";

struct FieldText {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const bool* v) const { return BoolToText(*v); }
    std::string operator()(const char* v) const { return std::string(1, *v); }
    std::string operator()(const uint8_t* v) const { return std::to_string(*v); }
    std::string operator()(const int32_t* v) const { return std::to_string(*v); }
    std::string operator()(const uint32_t* v) const { return std::to_string(*v); }
    std::string operator()(const float* v) const { return FormatReal(*v); }
    std::string operator()(const double* v) const { return FormatReal(*v); }
    std::string operator()(const std::string* v) const { return *v; }
};

std::string Bit(uint16_t word, int n)
{
    return (word >> n) & 1 ? "1" : "0";
}

std::string ValueText(const ParamKey& key)
{
    switch (key.rule) {
        case ReadRule::Intr:
            return Bit(IntrEnable, key.index) + "," + Bit(IntrPolarita, key.index) + "," + IntrName[key.index];
        case ReadRule::Layer: {
            const TLayer& layer = RGlob.TabLayer[key.index];
            return layer.Name + "," + (layer.Show ? "1" : "0") + "," + std::to_string(layer.Color);
        }
        default:
            return std::visit(FieldText{}, key.field);
    }
}

}  // namespace

std::string MachineParamText()
{
    std::string text;
    const auto& sections = ParamFileLayout();
    for (size_t s = 0; s < sections.size(); ++s) {
        if (s > 0)
            text += kLineEnd;
        text += "[" + sections[s].name + "]" + kLineEnd;
        for (const ParamKey& key : sections[s].keys)
            text += std::string(static_cast<size_t>(key.blanks), ' ') + key.key + "=" + ValueText(key) + kLineEnd;
    }
    return text;
}

}  // namespace mivora
