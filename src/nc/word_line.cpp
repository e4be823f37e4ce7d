#include "nc/word_line.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstring>

namespace mivora {
namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kExactMantissa = uint64_t{1} << 53;

constexpr bool IsLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

// The value of a well-formed number text, given its digits as a mantissa.
bool NumberValue(std::string_view text, bool negative, uint64_t mantissa, std::string_view whole, long fractionDigits,
                 double& value)
{
    const long digits = static_cast<long>(whole.size()) + fractionDigits;
    // Up to 19 digits the mantissa did not overflow; with both operands exact, one IEEE
    // division rounds the quotient correctly.
    if (digits <= 19 && mantissa < kExactMantissa && fractionDigits < static_cast<long>(std::size(kPow10))) {
        const double magnitude = static_cast<double>(mantissa) / kPow10[fractionDigits];
        value = negative ? -magnitude : magnitude;
        return true;
    }
    double parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large for a double does not convert; too small is zero.
        if (std::any_of(whole.begin(), whole.end(), [](char c) { return c != '0'; }))
            return false;
        parsed = negative ? -0.0 : 0.0;
    } else if (result.ec != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace

const char* ScanWordNumber(const char* p, const char* limit, double& value, bool& converted)
{
    const char* const start = p;
    const bool negative = p < limit && *p == '-';
    p += negative;
    uint64_t mantissa = 0;
    const char* const whole = p;
    while (p < limit && IsDigitChar(*p))
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    const std::string_view wholeDigits(whole, static_cast<size_t>(p - whole));
    long fractionDigits = 0;
    if (p < limit && *p == '.') {
        const char* const fraction = ++p;
        while (p < limit && IsDigitChar(*p))
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        fractionDigits = p - fraction;
    }
    // A well-formed number ends here; the run goes on over any further number characters.
    const char* end = p;
    while (end < limit && IsNumberChar(*end))
        ++end;
    const std::string_view text(start, static_cast<size_t>(end - start));
    converted = end == p && static_cast<long>(wholeDigits.size()) + fractionDigits > 0 &&
                NumberValue(text, negative, mantissa, wholeDigits, fractionDigits, value);
    return end;
}

bool ConvertWordNumber(std::string_view text, double& value)
{
    bool converted = false;
    const char* end = ScanWordNumber(text.data(), text.data() + text.size(), value, converted);
    return converted && end == text.data() + text.size();
}

namespace {

// What loading a line does with each byte: its upper-case form, its letter bit, and
// whether it ends the code part (";", "(") or is a "G" to remember.
struct ByteRole {
    char Upper;
    uint8_t Special;  // 0 none, 1 ends the code, 2 "G"
    uint32_t LetterBit;
};

constexpr auto kByteRoles = [] {
    std::array<ByteRole, 256> roles{};
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        roles[b] = {upper,
                    uint8_t(c == ';' || c == '(' ? 1
                            : upper == 'G'       ? 2
                                                 : 0),
                    IsLetter(upper) ? uint32_t{1} << (upper - 'A') : 0};
    }
    return roles;
}();

}  // namespace

int WordLine::Load(std::string_view raw)
{
    uint32_t letters = 0;
    gCount_ = 0;
    int n = 0;
    for (const char c : raw) {
        const ByteRole& role = kByteRoles[static_cast<uint8_t>(c)];
        if (role.Special == 1)
            break;
        if (n == kMaxLength)
            return -1;
        if (role.Special == 2)
            g_[gCount_++] = static_cast<int16_t>(n);
        letters |= role.LetterBit;
        buf_[n++] = role.Upper;
    }
    const int code = n;
    buf_[n++] = ' ';
    begin_ = 0;
    end_ = n;
    letters_ = letters;
    gValid_ = true;
    return code;
}

std::span<const int16_t> WordLine::GPositions() const
{
    if (!gValid_) {
        gCount_ = 0;
        for (int p = Find('G'); p >= 0; p = Find('G', p + 1))
            g_[gCount_++] = static_cast<int16_t>(p);
        gValid_ = true;
    }
    return {g_, static_cast<size_t>(gCount_)};
}

bool WordLine::MayHold(char c) const
{
    return !IsLetter(c) || (letters_ >> (c - 'A') & 1u);
}

int WordLine::Find(char c, int from) const
{
    if (!MayHold(c))
        return -1;
    if (from >= size())
        return -1;
    const char* const text = buf_ + begin_;
    const void* hit = std::memchr(text + from, c, static_cast<size_t>(size() - from));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - text) : -1;
}

int WordLine::Find(std::string_view text) const
{
    if (text.empty())
        return -1;
    const int last = size() - static_cast<int>(text.size());
    for (int p = Find(text[0]); p >= 0 && p <= last; p = Find(text[0], p + 1))
        if (std::memcmp(buf_ + begin_ + p + 1, text.data() + 1, text.size() - 1) == 0)
            return p;
    return -1;
}

void WordLine::Erase(int pos, int count)
{
    count = std::min(count, size() - pos);
    if (count <= 0)
        return;
    gValid_ = false;
    const int after = size() - pos - count;
    if (pos <= after) {
        std::memmove(buf_ + begin_ + count, buf_ + begin_, static_cast<size_t>(pos));
        begin_ += count;
    } else {
        std::memmove(buf_ + begin_ + pos, buf_ + begin_ + pos + count, static_cast<size_t>(after));
        end_ -= count;
    }
}

void WordLine::Trim()
{
    gValid_ = false;
    while (begin_ < end_ && IsBlankChar(buf_[begin_]))
        ++begin_;
    while (end_ > begin_ && IsBlankChar(buf_[end_ - 1]))
        --end_;
    // Steps only delete, and the last character stays a space until one is deleted, so
    // the end never passes the loaded line's end.
    assert(end_ < static_cast<int>(sizeof buf_));
    if (end_ > begin_)
        buf_[end_++] = ' ';
}

bool ReadWordValue(char letter, WordLine& line, double& value)
{
    const int p = line.Find(letter);
    if (p < 0)
        return false;
    // Letter, spaces and number stand together, so they leave the line in one piece. The
    // run stops before the line's last character, which is still the last one once the
    // letter and the spaces are gone (unless they reach the end: then the run is empty).
    const char* const text = line.View().data();
    const char* const last = text + line.size() - 1;
    const char* start = text + p + 1;
    while (start <= last && *start == ' ')
        ++start;
    bool converted = false;
    const char* const end = start < last ? ScanWordNumber(start, last, value, converted) : start;
    line.Erase(p, static_cast<int>(end - text) - p);
    return converted;
}

}  // namespace mivora
