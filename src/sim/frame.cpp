#include "core/conversions.h"
#include "sim/frame.h"

#include "core/conversions.h"

namespace mivora::sim {

uint8_t CharSum(std::string_view text) {
  unsigned sum = 0;
  for (unsigned char c : text) sum += c;
  return static_cast<uint8_t>(sum & 0xFF);
}

std::string WithChecksum(std::string_view text) {
  std::string framed(text);
  framed += ',';
  framed += ByteToHex(CharSum(framed));
  return framed;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string_view> StripChecksum(std::string_view text) {
  if (text.size() < 3 || text[text.size() - 3] != ',') return std::nullopt;
  const int high = HexDigit(text[text.size() - 2]);
  const int low = HexDigit(text[text.size() - 1]);
  if (high < 0 || low < 0) return std::nullopt;
  if (CharSum(text.substr(0, text.size() - 2)) != high * 16 + low) return std::nullopt;
  return text.substr(0, text.size() - 3);
}

std::string RequestFrame(std::string_view command, bool checksum) {
  std::string frame = "!";
  frame += command;
  return checksum ? WithChecksum(frame) : frame;
}

}  // namespace mivora::sim
