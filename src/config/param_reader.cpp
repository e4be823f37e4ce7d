#include "config/param_reader.h"

#include <charconv>
#include <string>
#include <unordered_map>

#include "config/param_layout.h"
#include "core/conversions.h"
#include "core/machine_state.h"
#include "core/number_parse.h"

namespace mivora {
namespace {

const ParamKey* FindKey(const std::string& upperKey)
{
    static const auto byKey = [] {
        std::unordered_map<std::string, const ParamKey*> map;
        for (const ParamSection& section : ParamFileLayout())
            for (const ParamKey& key : section.keys)
                map.emplace(UpperAscii(key.key), &key);
        return map;
    }();
    auto it = byKey.find(upperKey);
    return it == byKey.end() ? nullptr : it->second;
}

// The whole text a decimal integer with an optional sign, within 32 bits.
bool ReadInt(std::string_view text, int32_t& out)
{
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (text.empty() || text[0] < '0' || text[0] > '9')
            return false;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// The text from its n-th character on (0-based); characters, not bytes, so a name with
// Czech letters counts as the operator sees it.
std::string_view FromChar(std::string_view text, size_t n)
{
    size_t i = 0;
    for (; i < text.size() && n > 0; --n)
        for (++i; i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80; ++i) {
        }
    return text.substr(i);
}

bool CharIsOne(std::string_view text, size_t n)
{
    std::string_view rest = FromChar(text, n);
    return !rest.empty() && rest[0] == '1';
}

struct StoreInt {
    int32_t v;
    void operator()(uint8_t* f) const { *f = static_cast<uint8_t>(v); }  // a Byte keeps the low byte
    void operator()(int32_t* f) const { *f = v; }
    void operator()(uint32_t* f) const { *f = static_cast<uint32_t>(v); }
    void operator()(double* f) const { *f = v; }
    template <typename Other>
    void operator()(Other) const
    {
    }
};

struct StoreReal {
    double v;
    void operator()(float* f) const { *f = static_cast<float>(v); }
    void operator()(double* f) const { *f = v; }
    template <typename Other>
    void operator()(Other) const
    {
    }
};

void ApplyIntr(int n, std::string_view value)
{
    auto bit = static_cast<uint16_t>(1u << n);
    if (CharIsOne(value, 0))
        IntrEnable |= bit;
    if (CharIsOne(value, 2))
        IntrPolarita |= bit;
    IntrName[n] = std::string(FromChar(value, 4));
}

void ApplyLayer(int n, std::string_view value)
{
    size_t comma = value.find(',');
    if (comma == std::string_view::npos)
        return;
    double color;
    if (ParseNumber(FromChar(value.substr(comma + 1), 2), 1, false, color))
        RGlob.TabLayer[n].Color = static_cast<TColor>(TruncToInt(color));
}

void Apply(const ParamKey& key, std::string_view value)
{
    int32_t i;
    double real;
    switch (key.rule) {
        case ReadRule::Bool:
            *std::get<bool*>(key.field) = TextToBool(value);
            break;
        case ReadRule::Int:
            if (ReadInt(value, i))
                std::visit(StoreInt{i}, key.field);
            break;
        case ReadRule::IntPlus:
            if (ReadInt(value, i) && ParseNumber(value, 1, false, real))
                std::visit(StoreInt{i}, key.field);
            break;
        case ReadRule::RealPlus:
        case ReadRule::RealMinus:
            if (ParseNumber(value, key.rule == ReadRule::RealPlus ? 1 : -1, false, real))
                std::visit(StoreReal{real}, key.field);
            break;
        case ReadRule::Char:
            // A module address is one ASCII character; the first byte of a longer UTF-8
            // character would be no character at all.
            if (!value.empty() && static_cast<uint8_t>(value[0]) < 0x80)
                *std::get<char*>(key.field) = value[0];
            break;
        case ReadRule::Text: {
            std::string lower(value);
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            *std::get<std::string*>(key.field) = lower;
            break;
        }
        case ReadRule::Intr:
            ApplyIntr(key.index, value);
            break;
        case ReadRule::Layer:
            ApplyLayer(key.index, value);
            break;
    }
}

}  // namespace

void ApplyMachineParamLine(std::string_view line)
{
    std::string key, value;
    if (!SplitKeyValue(UpperAscii(line), key, value))
        return;
    if (const ParamKey* param = FindKey(key))
        Apply(*param, value);
}

}  // namespace mivora
