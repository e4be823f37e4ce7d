// A parameter file with a value the machine cannot work with: the value is refused when the
// file is read, and a run on the simulated unit goes to its end with the value kept.
#include "cli_process.h"
#include "config/machine_params.h"

namespace mivora {
namespace {

class ParamRefusalTest : public CliProcessTest {
protected:
    // An arc with the spindle on: the first records that go out in packets.
    std::string Program() const override
    {
        return "T1\nG0 X10 Y10 Z0\nM3 S2000\nG1 X20 Y10 F600\nG2 X60 Y10 I40 J10\nG1 X10 Y10\nM5\n";
    }
    double TimeScale() const override { return 20.0; }
};

TEST_F(ParamRefusalTest, NoCommandsPerPacketIsRefusedAndTheRunEnds)
{
    PackLen = 0;
    Vreteno.StartDwell = 0;
    Vreteno.StopDwell = 0;
    ASSERT_TRUE(MachineParamSave(RGlob.CfgFileName));
    Start("run part.nc --referenced");
    EXPECT_EQ(WaitExit(60s), 0) << Read(dir_ / "out.txt");
    EXPECT_NE(SavedLogs().find("Err:MachineParam PackLen=0 refused, allowed 1 to 255; the value stays 12"),
              std::string::npos)
        << Read(dir_ / "out.txt");
    EXPECT_EQ(unit_->State().converterPermille, 0) << "the spindle is off at the end";
}

}  // namespace
}  // namespace mivora
