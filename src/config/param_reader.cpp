#include "config/param_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

#include "config/param_layout.h"
#include "config/param_writer.h"
#include "config/real_format.h"
#include "core/conversions.h"
#include "core/event_log.h"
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

// The value as the field will hold it: a Single is narrowed, so a double beyond its
// range would be stored as infinity (and saved as INF, which no reader takes) and a tiny
// one as 0.
struct AsStored {
    double v;
    double operator()(float*) const { return static_cast<float>(v); }
    template <typename Other>
    double operator()(Other) const
    {
        return v;
    }
};

std::string RangeText(const ValueRange& r)
{
    if (std::isinf(r.high))
        return (r.aboveLow ? "above " : "at least ") + FormatReal(r.low);
    return (r.aboveLow ? "above " + FormatReal(r.low) + " up to " : FormatReal(r.low) + " to ") + FormatReal(r.high);
}

// A value of the right kind outside the key's range is refused with a log line; the
// field keeps its value.
bool InRange(const ParamKey& key, std::string_view value, double number)
{
    const double stored = std::visit(AsStored{number}, key.field);
    if (std::isfinite(stored) && key.range.Contains(stored))
        return true;
    TLog::Sys("Err:MachineParam " + key.key + "=" + std::string(value) + " refused, allowed " + RangeText(key.range) +
              "; the value stays " + std::visit(FieldValueText{}, key.field));
    return false;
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

void ApplyLayer(const ParamKey& key, std::string_view value)
{
    size_t comma = value.find(',');
    if (comma == std::string_view::npos)
        return;
    double color;
    if (!ParseNumber(FromChar(value.substr(comma + 1), 2), 1, false, color))
        return;
    TColor& field = RGlob.TabLayer[key.index].Color;
    if (color > std::numeric_limits<int32_t>::max()) {
        TLog::Sys("Err:MachineParam " + key.key + "=" + std::string(value) +
                  " refused, the colour is no 32-bit number; the colour stays " + std::to_string(field));
        return;
    }
    field = static_cast<TColor>(TruncToInt(color));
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
            if (ReadInt(value, i) && InRange(key, value, i))
                std::visit(StoreInt{i}, key.field);
            break;
        case ReadRule::IntPlus:
            if (ReadInt(value, i) && ParseNumber(value, 1, false, real) && InRange(key, value, i))
                std::visit(StoreInt{i}, key.field);
            break;
        case ReadRule::RealPlus:
        case ReadRule::RealMinus:
            if (ParseNumber(value, key.rule == ReadRule::RealPlus ? 1 : -1, false, real) && InRange(key, value, real))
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
            ApplyLayer(key, value);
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
