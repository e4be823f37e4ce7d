// A program folder made from the shipped files counts as configured once the operator
// has imported the machine's settings into it, and only when the import loaded them.
#include <gtest/gtest.h>

#include <fstream>

#include "config/param_import.h"
#include "config_fixture.h"
#include "core/program_dir_setup.h"

namespace mivora {
namespace {

class ImportIntoMadeFolder : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        std::ofstream(dir_ / kNotConfiguredMark) << "made from the shipped files\n";
    }
};

TEST_F(ImportIntoMadeFolder, TheImportedSettingsMakeTheFolderConfigured)
{
    std::filesystem::create_directories(dir_ / "usb");
    std::ofstream(dir_ / "usb" / "default.cfg") << "[Communication]\r\n ComPort=5\r\n";
    ASSERT_TRUE(ProgramDirNotConfigured(RGlob.ProgramDir));
    EXPECT_TRUE(ImportMachineParam((dir_ / "usb" / "default.cfg").string()));
    EXPECT_FALSE(ProgramDirNotConfigured(RGlob.ProgramDir));
}

TEST_F(ImportIntoMadeFolder, AFileThatWasNotImportedChangesNothing)
{
    EXPECT_FALSE(ImportMachineParam((dir_ / "usb" / "default.cfg").string()));
    EXPECT_TRUE(ProgramDirNotConfigured(RGlob.ProgramDir));
}

}  // namespace
}  // namespace mivora
