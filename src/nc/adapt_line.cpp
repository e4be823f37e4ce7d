#include "nc/adapt_line.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace mivora {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

const SourceWord* SourceLine::Find(char letter) const
{
    for (const SourceWord& w : Words)
        if (w.Letter == letter)
            return &w;
    return nullptr;
}

bool SourceLine::HasCode(char letter, double value) const
{
    for (const SourceWord& w : Words)
        if (w.Letter == letter && std::fabs(w.Value - value) < 1e-9)
            return true;
    return false;
}

std::optional<LineFault> SplitLine(std::string_view raw, int number, SourceLine& line)
{
    line = {};
    line.Number = number;
    line.Raw = std::string(raw);
    size_t first = 0;
    while (first < raw.size() && IsBlank(raw[first]))
        ++first;
    if (first < raw.size() && raw[first] == '%') {
        line.TapeMark = true;
        return std::nullopt;
    }
    // The dialect cuts the line at its first comment character.
    const size_t comment = raw.find_first_of("(;");
    if (comment != std::string_view::npos)
        line.Comment = std::string(raw.substr(comment));
    size_t i = 0;
    bool afterComment = false;
    while (i < raw.size()) {
        const char c = raw[i];
        if (IsBlank(c) || c == '\r') {
            ++i;
        } else if (c == ';') {
            break;
        } else if (c == '(') {
            const size_t close = raw.find(')', i);
            if (close == std::string_view::npos)
                break;
            i = close + 1;
            afterComment = true;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            SourceWord w;
            w.Letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            size_t j = i + 1;
            while (j < raw.size() && IsBlank(raw[j]))
                ++j;
            const size_t start = j;
            if (j < raw.size() && (raw[j] == '-' || raw[j] == '+'))
                ++j;
            bool digits = false;
            while (j < raw.size() && (IsDigit(raw[j]) || raw[j] == '.')) {
                digits = digits || IsDigit(raw[j]);
                ++j;
            }
            if (!digits)
                return LineFault{std::isalpha(static_cast<unsigned char>(j < raw.size() ? raw[j] : ' ')) ||
                                         j >= raw.size() || IsBlank(raw[j])
                                     ? "text"
                                     : std::string(1, w.Letter)};
            w.Number = std::string(raw.substr(start, j - start));
            w.Value = std::strtod(w.Number.c_str(), nullptr);
            line.Words.push_back(std::move(w));
            line.CodeAfterComment = line.CodeAfterComment || afterComment;
            i = j;
        } else if (IsDigit(c) || c == '.' || c == '-') {
            // A number without its letter: no reading of it is sure.
            size_t j = i;
            while (j < raw.size() && (IsDigit(raw[j]) || raw[j] == '.' || raw[j] == '-'))
                ++j;
            return LineFault{std::string(raw.substr(i, j - i))};
        } else {
            return LineFault{std::string(1, c)};
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> TextLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

}  // namespace mivora
