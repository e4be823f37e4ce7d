/*
 * Checks what InitDefaultCfg leaves in the global machine state. The fixture has already run it
 * over a zeroed state in a fresh program folder, so the first tests only save or compare. The
 * later ones call ResetMachineState, plant values of their own and run the defaults again, which
 * shows what is overwritten and what is left alone. The last test hooks callbacks into steps of
 * that run and records the state they see.
 */
#include "config/default_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "config/extra_settings.h"
#include "config/machine_params.h"
#include "config/param_writer.h"
#include "config_fixture.h"

namespace mivora {
namespace {

using DefaultConfig = ConfigFixture;

TEST_F(DefaultConfig, SavedDefaultsMatchTheGoldenFileByteForByte)
{
    ASSERT_TRUE(MachineParamSave(RGlob.CfgFileName));
    // ReadBytes gives an empty string for a file it cannot open, so the ASSERT on the save has to
    // come first.
    EXPECT_EQ(ReadBytes(PathOf("default.cfg")), ReadBytes(MIVORA_TEST_DATA "/default.cfg"));
    EXPECT_TRUE(Logged("Sys:MachineParam Save=default.cfg"));
}

TEST_F(DefaultConfig, StartsAMachineThatCanBeConnected)
{
    EXPECT_TRUE(Logged("Sys:Init default cfg"));
    EXPECT_EQ(RGlob.CfgFileName, "default.cfg");
    EXPECT_EQ(RGlob.LangStr, "CZHelp");
    EXPECT_EQ(ComPort, 1);
    EXPECT_EQ(Baud, 4);
    // The addresses are characters: the digit '0', not the number 0.
    EXPECT_EQ(IpAdr, '0');
    EXPECT_EQ(CntAdr, '0');
    EXPECT_EQ(FrekvAdr, '7');
    EXPECT_EQ(RefRetract.x, 0.2f);
    EXPECT_EQ(RefOverTravel, (Osy{10, 10, 10}));
    EXPECT_EQ(RGlob.ListoutTimInterval, 100);
    EXPECT_TRUE(RGlob.VkorekceJednotka);
    EXPECT_EQ(RGlob.WebVerze, 1.04);
    EXPECT_EQ(RGlob.VelMaxChange, 5.0);
    EXPECT_EQ(RGlob.IntrAproachDist, 0);  // no default: zero until the file or the dialog sets it
    EXPECT_EQ(IntrName[0], "Intr0");
    EXPECT_EQ(IntrName[15], "Intr15");
    EXPECT_TRUE(RGlob.PevnySens.AutoMea && RGlob.PevnySens.AutoPos);
    EXPECT_FALSE(RGlob.PohybSens.AutoMea || RGlob.PohybSens.AutoPos);
    EXPECT_TRUE(DumpFiles);
}

TEST_F(DefaultConfig, PutsTheRunTimeStateIntoItsStartCondition)
{
    // Starting from zeros proves that 255, 1 and 3 below are written by InitDefaultCfg.
    ResetMachineState();
    LinkReady = true;
    MsgCloseMain = true;
    RStatus.DataStatus = 2;
    InitDefaultCfg();
    EXPECT_EQ(Port0, 255);
    EXPECT_FALSE(LinkReady);
    EXPECT_FALSE(MsgCloseMain);
    EXPECT_EQ(RStatus.KpxStatus, 0);
    EXPECT_EQ(RStatus.PortStatus, 0);
    EXPECT_EQ(RStatus.RefStatus, 0);
    EXPECT_EQ(RStatus.DataStatus, 1);
    EXPECT_EQ(RStatus.MinMaxStatus, 1);
    EXPECT_EQ(RStatus.IntrStatus, 0);
    EXPECT_EQ(RStatus.IntrStatusShown, 3);
}

TEST_F(DefaultConfig, LayerColoursCycleEveryEightToolsAndLeaveLayerZeroAndDataAlone)
{
    ResetMachineState();
    RGlob.TabLayer[0].Color = 77;
    RGlob.TabLayer[3].Data = true;
    InitDefaultCfg();
    const uint32_t cycle[] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF, 0xFFFFFF, 0xD3D3D3};
    for (int n = 1; n <= 64; ++n) {
        // Tool 1 takes entry 0, tool 8 entry 7, and tool 9 starts again at entry 0.
        EXPECT_EQ(RGlob.TabLayer[n].Color, cycle[(n - 1) % 8]) << n;
        EXPECT_EQ(RGlob.TabLayer[n].Name, "T" + std::to_string(n));
        EXPECT_TRUE(RGlob.TabLayer[n].Show && RGlob.TabLayer[n].Use);
    }
    EXPECT_EQ(RGlob.TabLayer[9].Color, 0x0000FFu);
    EXPECT_EQ(RGlob.TabLayer[64].Color, 0xD3D3D3u);
    EXPECT_EQ(RGlob.TabLayer[0].Color, 77u);
    EXPECT_TRUE(RGlob.TabLayer[0].Name.empty());
    EXPECT_TRUE(RGlob.TabLayer[3].Data);
}

// The resets of other modules run at their place in the order of the defaults: each one
// sees the values set before it and not those set after it.
std::vector<std::string> resetTrace;
// InitDefaultCfg also runs in the fixture's SetUp; the callbacks record only while this is set.
bool traceResets = false;

TEST_F(DefaultConfig, RunsTheRegisteredResetsAtTheirSteps)
{
    RegisterDefaultsReset(DefaultsStep::RunTimeStart, [] {
        if (traceResets)
            resetTrace.push_back("start port0=" + std::to_string(Port0) +
                                 " top=" + std::to_string(RGlob.PanelTopHeight));
    });
    RegisterDefaultsReset(DefaultsStep::StyleName, [] {
        if (traceResets)
            resetTrace.push_back("style top=" + std::to_string(RGlob.PanelTopHeight) +
                                 " port=" + std::to_string(ComPort));
    });
    RegisterDefaultsReset(DefaultsStep::ProgramData, [] {
        if (traceResets)
            resetTrace.push_back("data port=" + std::to_string(ComPort) + " halt=" + std::to_string(RGlob.TimeLimitH));
    });
    // The fixture has already filled in the defaults. Without this zero fill the trace could not
    // tell a value that is set later from one that is set already.
    ResetMachineState();
    traceResets = true;
    InitDefaultCfg();
    traceResets = false;
    // At the first step Port0 is set but PanelTopHeight is not; at the second PanelTopHeight is 20
    // and ComPort still 0; at the third ComPort is 1 and TimeLimitH still 0.
    EXPECT_EQ(resetTrace,
              (std::vector<std::string>{"start port0=255 top=0", "style top=20 port=0", "data port=1 halt=0"}));
}

}  // namespace
}  // namespace mivora
