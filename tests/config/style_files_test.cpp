/*
 * Checks that style names come from the program folder without their suffix, that a name maps to
 * the same path with or without .style, and that a missing folder gives an empty list.
 */
#include "config/style_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/machine_state.h"

namespace mivora {
namespace {

TEST(StyleFiles, TheShippedStylesAreOfferedByName)
{
    ResetMachineState();
    RGlob.ProgramDir = MIVORA_SOURCE_DIR "/data";
    EXPECT_EQ(StyleNames(), (std::vector<std::string>{"dark", "default"}));
    EXPECT_EQ(StylePath("dark"), MIVORA_SOURCE_DIR "/data/Styles/dark.style");
    EXPECT_EQ(StylePath("dark.style"), MIVORA_SOURCE_DIR "/data/Styles/dark.style");
    RGlob.ProgramDir = "/nonexistent-mivora-folder";
    EXPECT_TRUE(StyleNames().empty());
    ResetMachineState();
}

}  // namespace
}  // namespace mivora
