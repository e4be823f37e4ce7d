/*
 * Checks the import of a machine parameter file: which file names qualify, and how the file's
 * values meet the parameters already in memory. The fixture first gives the globals values that
 * are not the defaults. A test then writes a file under usb with Offer, passes its path to
 * ImportMachineParam and inspects the globals and the log.
 */
#include "config/param_import.h"

#include <gtest/gtest.h>

#include "config_fixture.h"

namespace mivora {
namespace {

TEST(IsImportableCfgName, AcceptsOnlyFilesNamedDefaultCfg)
{
    struct Case {
        const char* path;
        bool importable;
    };
    // The whole last path component has to match, ignoring case, so a prefix, a further suffix or
    // a trailing slash rules a path out.
    const Case cases[] = {
        {"/media/usb/zaloha/default.cfg", true},
        {"default.cfg", true},
        {"/mnt/pc/DEFAULT.CFG", true},
        {"/tmp/default.cfg.bak", false},
        {"/tmp/mydefault.cfg", false},
        {"/tmp/default.cfg/", false},
        {"/tmp/Gcode.gcfg", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsImportableCfgName(c.path), c.importable) << c.path;
}

class Import : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        // The live state the import meets: changed in the dialog, not the defaults.
        Akcelerace = 77;
        // Bit 3 (value 8) in both masks belongs to the same input as IntrName[3] and the key
        // Intr3.
        IntrEnable = 1u << 3;
        IntrPolarita = 1u << 3;
        IntrName[3] = "DVERE";
        std::filesystem::create_directories(dir_ / "usb");
    }

    // Uses the same path on each call, so a test that offers two files must import the first
    // before offering the second.
    std::string Offer(const std::string& text)
    {
        WriteBytes("usb/default.cfg", text);
        return PathOf("usb/default.cfg");
    }
};

TEST_F(Import, LoadsTheChosenFileOverTheLiveState)
{
    EXPECT_TRUE(ImportMachineParam(Offer("[Communication]\r\n ComPort=5\r\n")));
    EXPECT_EQ(ComPort, 5);
    EXPECT_EQ(Akcelerace, 77);
    EXPECT_TRUE(Logged("Sys:MachineParam Load=" + PathOf("usb/default.cfg")));
}

TEST_F(Import, ARefusedValueKeepsTheCurrentValueNotTheDefault)
{
    // A refused value does not fail the import: the call still returns true.
    EXPECT_TRUE(ImportMachineParam(Offer(" Akcelerace=-5\r\n")));
    EXPECT_EQ(Akcelerace, 77);
}

TEST_F(Import, CannotClearInputBitsAndKeepsInputsItDoesNotName)
{
    EXPECT_TRUE(ImportMachineParam(Offer("[Inputs]\r\n  Intr3=0,0,DVERE\r\n")));
    EXPECT_EQ(IntrEnable, 1u << 3);
    EXPECT_EQ(IntrPolarita, 1u << 3);
    // This file has no Inputs section, so input 3 must keep its name and its enable bit.
    EXPECT_TRUE(ImportMachineParam(Offer("[Mechanics]\r\n Akcelerace=90\r\n")));
    EXPECT_EQ(IntrName[3], "DVERE");
    EXPECT_EQ(IntrEnable, 1u << 3);
    EXPECT_EQ(Akcelerace, 90);
}

TEST_F(Import, AMissingFileIsLoggedAndChangesNothing)
{
    // Offer is not called here, so the usb folder made in SetUp holds no default.cfg.
    std::string path = PathOf("usb/default.cfg");
    EXPECT_FALSE(ImportMachineParam(path));
    EXPECT_TRUE(Logged("Err:File not exist (" + path + ")"));
    EXPECT_FALSE(LoggedStartingWith("Sys:MachineParam Load="));
    EXPECT_EQ(Akcelerace, 77);
    EXPECT_TRUE(presenter_->shown.empty());
}

}  // namespace
}  // namespace mivora
