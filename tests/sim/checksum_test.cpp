#include <gtest/gtest.h>

#include "sim/frame.h"
#include "sim/unit.h"

namespace mivora::sim {
namespace {

TEST(Frame, ChecksumIsTheSumUpToTheComma) {
  EXPECT_EQ(RequestFrame("0?", true), "!0?,BC");
  EXPECT_EQ(RequestFrame("0?", false), "!0?");
  EXPECT_EQ(StripChecksum("0IP,F5"), std::optional<std::string_view>("0IP"));
  EXPECT_EQ(StripChecksum("0IP,f5"), std::optional<std::string_view>("0IP"));
  EXPECT_FALSE(StripChecksum("0IP,F6"));
  EXPECT_FALSE(StripChecksum("0IP"));
}

}  // namespace
}  // namespace mivora::sim
