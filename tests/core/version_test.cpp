/*
 * Pins the complete version line, platform part included, for 64-bit Linux.
 */
#include "core/version.h"

#include <gtest/gtest.h>

TEST(Version, LineNamesThePlatformItRunsOn)
{
    EXPECT_EQ(mivora::VersionLine(), "Mivora DAZUV v1.04 (Linux 64b)");
}
