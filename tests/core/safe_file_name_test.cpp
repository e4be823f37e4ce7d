/*
 * Pins down how a string becomes a single file name with no path in it, first by a table of exact
 * results and then at the length limit.
 */
#include "core/safe_file_name.h"

#include <gtest/gtest.h>

namespace mivora {
namespace {

TEST(SafeFileName, OrdinaryNamesStayAndHostileOnesBecomeOneLocalName)
{
    // Replacement goes byte by byte, so the two bytes \xC4\x8D give two underscores. Dots are
    // replaced in pairs: "..." becomes "__.", while the single dot before "log" stays.
    const struct {
        std::string name;
        std::string safe;
    } cases[] = {
        {"A1B2C3D4", "A1B2C3D4"},
        {"00000000", "00000000"},
        {"Refer-A1B2C3D4.log", "Refer-A1B2C3D4.log"},
        {"KPX IP 2.1", "KPX IP 2.1"},
        {"../../x", "______x"},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"..", "__"},
        {".", "_"},
        {"...", "__."},
        {"", "_"},
        {"C:x", "C_x"},
        {"<>\"|?*", "______"},
        {std::string("\x01\x1f\x7f\r\n", 5), "_____"},
        {"\xC4\x8D", "__"},
        {"Error-../../etc/passwd.log", "Error-______etc_passwd.log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name;
}

TEST(SafeFileName, LongNamesAreCutKeepingTheExtension)
{
    // The name has 5 + 500 + 4 = 509 characters, and the cut has to come out of the run of A's.
    const std::string safe = SafeFileName("Last-" + std::string(500, 'A') + ".log");
    EXPECT_EQ(safe.size(), kMaxSafeFileName);
    EXPECT_TRUE(safe.starts_with("Last-AAA"));
    EXPECT_TRUE(safe.ends_with("A.log"));
    EXPECT_EQ(SafeFileName(std::string(500, '.')), std::string(kMaxSafeFileName, '_'));
}

}  // namespace
}  // namespace mivora
