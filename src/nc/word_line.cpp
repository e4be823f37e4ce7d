#include "nc/word_line.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>

namespace mivora {
namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kExactMantissa = uint64_t{1} << 53;

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

bool ConvertWordNumber(std::string_view text, double& value)
{
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative)
    ++i;
  uint64_t mantissa = 0;
  int significant = 0;
  int fraction = 0;
  bool point = false;
  bool digits = false;
  bool exact = true;
  bool wholePart = false;  // a non-zero digit stands before the point
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (point)
        return false;
      point = true;
      continue;
    }
    if (!IsDigitChar(c))
      return false;
    digits = true;
    wholePart |= !point && c != '0';
    if (mantissa == 0 && c == '0') {
      fraction += point;
      continue;
    }
    if (significant == 19) {
      exact = false;
      continue;
    }
    mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
    ++significant;
    fraction += point;
  }
  if (!digits)
    return false;
  // Both operands exact: one IEEE division rounds the quotient correctly.
  if (exact && mantissa < kExactMantissa && fraction < static_cast<int>(std::size(kPow10))) {
    const double magnitude = static_cast<double>(mantissa) / kPow10[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
  }
  double parsed = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large for a double does not convert; too small is zero.
    if (wholePart)
      return false;
    parsed = negative ? -0.0 : 0.0;
  } else if (result.ec != std::errc()) {
    return false;
  }
  value = parsed;
  return true;
}

void WordLine::Load(std::string_view code)
{
  assert(code.size() <= static_cast<size_t>(kMaxLength));
  letters_ = 0;
  int n = 0;
  for (char c : code) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    if (IsLetter(c))
      letters_ |= uint32_t{1} << (c - 'A');
    buf_[n++] = c;
  }
  buf_[n++] = ' ';
  begin_ = 0;
  end_ = n;
}

bool WordLine::MayHold(char c) const
{
  return !IsLetter(c) || (letters_ >> (c - 'A') & 1u);
}

int WordLine::Find(char c) const
{
  if (!MayHold(c))
    return -1;
  const void* hit = std::memchr(buf_ + begin_, c, static_cast<size_t>(size()));
  return hit ? static_cast<int>(static_cast<const char*>(hit) - (buf_ + begin_)) : -1;
}

int WordLine::Find(std::string_view text) const
{
  if (text.empty() || !MayHold(text[0]))
    return -1;
  const size_t pos = View().find(text);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

void WordLine::Erase(int pos, int count)
{
  count = std::min(count, size() - pos);
  if (count <= 0)
    return;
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
  line.Erase(p, 1);
  int q = p;
  while (line[q] == ' ')
    ++q;
  line.Erase(p, q - p);
  const int last = line.size() - 1;
  int e = p;
  while (e < last && IsNumberChar(line[e]))
    ++e;
  const bool converted = ConvertWordNumber(line.View().substr(static_cast<size_t>(p), static_cast<size_t>(e - p)), value);
  line.Erase(p, e - p);
  return converted;
}

}  // namespace mivora
