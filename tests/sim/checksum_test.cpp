#include <gtest/gtest.h>

#include "sim_test_util.h"

namespace mivora::sim {
namespace {

using test::Ask;

TEST(Frame, ChecksumIsTheSumUpToTheComma)
{
    EXPECT_EQ(RequestFrame("0?", true), "!0?,BC");
    EXPECT_EQ(RequestFrame("0?", false), "!0?");
    EXPECT_EQ(StripChecksum("0IP,F5"), std::optional<std::string_view>("0IP"));
    EXPECT_EQ(StripChecksum("0IP,f5"), std::optional<std::string_view>("0IP"));
    EXPECT_FALSE(StripChecksum("0IP,F6"));
    EXPECT_FALSE(StripChecksum("0IP"));
}

// In checksum mode every interpolator and counter request needs a valid checksum;
// "?" is answered either way (in the form it was asked), the converter never uses one.
TEST(ChecksumMode, AcceptsValidAndRefusesTheRest)
{
    Unit unit(test::VirtualUnit());
    ASSERT_EQ(unit.Request("!0%+"), WithChecksum("0"));
    struct Case {
        std::string frame;
        std::string reply;
    } const cases[] = {
        {RequestFrame("0P4", true), WithChecksum("0 0,0,0,")},
        {"!0P4", WithChecksum("2")},
        {"!0P4,00", WithChecksum("2")},
        {"!0L200", WithChecksum("2")},
        {"!0?", "0 KPX-IP v2.04/100 kSt/s"},
        {RequestFrame("0?", true), WithChecksum("0 KPX-IP v2.04/100 kSt/s")},
        {"!7V500", "0"},
        {RequestFrame("7V500", true), "4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unit.Request(c.frame), c.reply) << c.frame;
    EXPECT_EQ(unit.ExecutedCount("0L200"), 0u);  // the refused vector never ran
    EXPECT_EQ(unit.State().queued, 0u);
    EXPECT_EQ(unit.Stats().refused, 3u);

    // Switching off takes the checksummed form; the plain one is refused like any other.
    EXPECT_EQ(unit.Request("!0%-"), WithChecksum("2"));
    EXPECT_EQ(unit.Request(RequestFrame("0%-", true)), "0");
    EXPECT_EQ(Ask(unit, "0P4"), "0 0,0,0,");
}

TEST(ChecksumMode, SeparateAddressesSwitchSeparately)
{
    UnitOptions options = test::VirtualUnit();
    options.cntAdr = '1';
    Unit unit(options);
    EXPECT_EQ(Ask(unit, "1%+"), "0,5C");
    EXPECT_EQ(Ask(unit, "1P4", true), "0 0,0,0,");
    EXPECT_EQ(Ask(unit, "0Q"), "0 A1B2C3D4");  // the interpolator still speaks plain
    EXPECT_TRUE(unit.State().checksumCnt);
    EXPECT_FALSE(unit.State().checksumIp);
}

}  // namespace
}  // namespace mivora::sim
